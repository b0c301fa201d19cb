#pragma once

#include <QWidget>
#include <functional>

class QPainter;

// A control that draws nothing by itself: whenever its area must be redrawn it
// raises OnPaint, whose handler draws on Canvas(), clipped to the box.
class TPaintBox : public QWidget {
    Q_OBJECT
public:
    explicit TPaintBox(QWidget* parent);

    std::function<void()> OnPaint;
    // Valid only while OnPaint runs.
    QPainter* Canvas() const { return canvas_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPainter* canvas_ = nullptr;
};
