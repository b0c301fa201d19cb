/*
 * Lends a painter to a callback for the length of one paint event.
 */
#include "app/paint_box.h"

#include <QPainter>

#include "app/application.h"

TPaintBox::TPaintBox(QWidget* parent) : QWidget(parent) {}

void TPaintBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    canvas_ = &painter;
    // Guard lets no exception out, so the pointer to this local painter is cleared even when the
    // handler fails.
    if (OnPaint) Guard(OnPaint);
    canvas_ = nullptr;
}
