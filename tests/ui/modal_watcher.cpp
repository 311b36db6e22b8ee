#include "modal_watcher.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <algorithm>

namespace meshmill::test {

namespace {
constexpr int kPollMs = 10;
}

ModalWatcher::ModalWatcher() : context_(std::make_unique<QObject>()) {
    QTimer::singleShot(kPollMs, context_.get(), [this] { Poll(); });
}

ModalWatcher::~ModalWatcher() = default;

ModalWatcher& ModalWatcher::Then(Step step) {
    steps_.push_back(std::move(step));
    return *this;
}

void ModalWatcher::Poll() {
    // A fresh single shot each time: a step may open a nested modal loop, and the poll must go
    // on inside it.
    QTimer::singleShot(kPollMs, context_.get(), [this] { Poll(); });

    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || !modal->isVisible()) return;
    if (std::find(busy_.begin(), busy_.end(), modal) != busy_.end()) return;

    if (steps_.empty()) {
        ++unexpected_;
        if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
        else modal->close();
        return;
    }
    Step step = std::move(steps_.front());
    steps_.pop_front();
    QPointer<QWidget> guard(modal);
    busy_.push_back(guard);
    step(modal);
    std::erase_if(busy_, [&guard](const QPointer<QWidget>& w) { return w.isNull() || w == guard; });
    // A step that forgot to close its widget must not leave the test hanging.
    if (!guard.isNull() && guard->isVisible()) {
        ++unexpected_;
        if (auto* dialog = qobject_cast<QDialog*>(guard.data())) dialog->reject();
        else guard->close();
    }
}

}  // namespace meshmill::test
