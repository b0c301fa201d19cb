#pragma once

#include <QImage>
#include <QWidget>
#include <memory>

class QCheckBox;
class QPushButton;
class TPaintBox;

// The main window: its controls, and handlers that hold all its behaviour.
class TMainWnd : public QWidget {
    Q_OBJECT
public:
    TMainWnd();
    ~TMainWnd() override;

    QPushButton* Rip;
    TPaintBox* PaintBox;
    QCheckBox* HalfAligned;

    void RipClick(QObject* Sender);
    void FormCreate(QObject* Sender);
    void FormDestroy(QObject* Sender);
    void PaintBoxPaint(QObject* Sender);

private:
    void Build();
};

// The one main window; set before its controls are built, null otherwise.
extern TMainWnd* MainWnd;
// A copy of the last cropped capture, drawn by PaintBoxPaint; empty until then.
extern std::unique_ptr<QImage> Preview;

// Sets the window's caption, then the application's title.
void SetCaption(const QString& text);
