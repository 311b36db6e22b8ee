#pragma once
// Drives the modal dialogs and boxes that a window command opens, so that tests never wait on a
// modal loop: each step gets the next modal widget and must close it.

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace meshmill::test {

class ModalWatcher {
public:
    using Step = std::function<void(QWidget* modal)>;

    ModalWatcher();
    ~ModalWatcher();
    ModalWatcher(const ModalWatcher&) = delete;
    ModalWatcher& operator=(const ModalWatcher&) = delete;

    // Queues a step for the next modal widget that appears.
    ModalWatcher& Then(Step step);

    // Steps not yet run, and modal widgets that appeared with no step left (they were closed).
    std::size_t Pending() const { return steps_.size(); }
    int Unexpected() const { return unexpected_; }

private:
    void Poll();

    std::unique_ptr<QObject> context_;  // cancels the pending poll when the watcher goes
    std::deque<Step> steps_;
    std::vector<QPointer<QWidget>> busy_;  // modal widgets whose step is still running
    int unexpected_ = 0;
};

}  // namespace meshmill::test
