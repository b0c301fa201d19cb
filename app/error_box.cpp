/*
 * Shows a failure in a modal message box, or passes its title and text to a replacement function
 * when one is set.
 */
#include "app/error_box.h"

#include <QMessageBox>

namespace {

ErrorBox& Replacement() {
    static ErrorBox box;
    return box;
}

}  // namespace

std::string WithPeriod(std::string message) {
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') message += '.';
    return message;
}

void ShowErrorBox(const QString& title, const QString& text) {
    // An empty std::function tests false, so the real box opens.
    if (Replacement()) return Replacement()(title, text);
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

void SetErrorBox(ErrorBox box) {
    Replacement() = std::move(box);
}
