/*
 * Checks the period put at the end of an error text, and how Guard turns an exception from a
 * handler into one error box. What the box would show is caught by a function given to
 * SetErrorBox, mostly through ErrorBoxRecorder, whose destructor takes it out again, so no real
 * box waits for a click.
 */
#include "app/error_box.h"

#include <QWidget>
#include <QtTest>
#include <stdexcept>

#include "app/application.h"
#include "gui_support.h"

class ErrorBoxTest : public QObject {
    Q_OBJECT
private slots:
    void periodRule_data() {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QByteArray>("shown");
        // The last character decides: a letter, ?, / or a byte above 0x7F gets a period, while ),
        // a comma, a period or a hyphen does not. The empty text stays empty.
        QTest::newRow("empty") << QByteArray("") << QByteArray("");
        QTest::newRow("letter") << QByteArray("x") << QByteArray("x.");
        QTest::newRow("question") << QByteArray("x?") << QByteArray("x?.");
        QTest::newRow("parenthesis") << QByteArray("x)") << QByteArray("x)");
        QTest::newRow("comma") << QByteArray("x,") << QByteArray("x,");
        QTest::newRow("period") << QByteArray("x.") << QByteArray("x.");
        QTest::newRow("slash") << QByteArray("x/") << QByteArray("x/.");
        QTest::newRow("hyphen") << QByteArray("x-") << QByteArray("x-");
        QTest::newRow("byte above 0x7F") << QByteArray("caf\xc3\xa9") << QByteArray("caf\xc3\xa9.");
    }
    void periodRule() {
        QFETCH(QByteArray, message);
        QFETCH(QByteArray, shown);
        QCOMPARE(QByteArray::fromStdString(WithPeriod(message.toStdString())), shown);
    }

    void guardShowsTheErrorTitledWithTheApplicationTitle() {
        ErrorBoxRecorder box;
        SetApplicationTitle("Mosaro - 12");
        bool after = false;
        Guard([&] {
            if (!after) throw std::runtime_error("Cannot read tiles.bin: Is a directory");
            after = true;
        });
        QVERIFY2(!after, "the handler went on after its exception");
        QCOMPARE(box.shown.size(), 1u);
        QCOMPARE(box.shown[0].first, QString("Mosaro - 12"));
        // The text thrown ends in a letter, so the box adds the period.
        QCOMPARE(box.shown[0].second, QString("Cannot read tiles.bin: Is a directory."));
    }

    void aMouseGrabIsReleasedBeforeTheBox() {
        QWidget widget;
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        widget.grabMouse();
        QCOMPARE(QWidget::mouseGrabber(), &widget);
        // Starts as the widget, so the check also fails if no box is shown.
        QWidget* grabberWhenShown = &widget;
        SetErrorBox(
            [&](const QString&, const QString&) { grabberWhenShown = QWidget::mouseGrabber(); });
        Guard([] { throw std::runtime_error("x"); });
        // The function holds a reference to a local, and a failed QCOMPARE returns at once, so it
        // is taken out before the check.
        SetErrorBox({});
        QCOMPARE(grabberWhenShown, nullptr);
    }

    void guardCatchesWhatIsNotAnException() {
        ErrorBoxRecorder box;
        SetApplicationTitle("Mosaro");
        // An int has no what(), so just some text is asked for, not its wording.
        Guard([] { throw 42; });
        QCOMPARE(box.shown.size(), 1u);
        QCOMPARE(box.shown[0].first, QString("Mosaro"));
        QVERIFY(!box.shown[0].second.isEmpty());
    }

    void guardShowsNothingWhenAllGoesWell() {
        ErrorBoxRecorder box;
        int runs = 0;
        Guard([&] { ++runs; });
        QCOMPARE(runs, 1);
        QVERIFY(box.shown.empty());
    }
};

QTEST_MAIN(ErrorBoxTest)
#include "error_box_test.moc"
