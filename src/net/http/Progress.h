#pragma once

#include <QMutex>

#include <functional>

namespace splitac::net {

// Progress of one transfer direction of a task: completed and total byte counts (total -1 while
// unknown) and the handlers that cancel, pause or resume the task. Thread-safe.
class Progress final {
public:
    static constexpr qint64 UnknownTotal = -1;

    Progress() = default;
    Q_DISABLE_COPY_MOVE(Progress)

    qint64 totalUnitCount() const;
    void setTotalUnitCount(qint64 total);
    qint64 completedUnitCount() const;
    void setCompletedUnitCount(qint64 completed);
    // completed / total, 0 while the total is unknown or 0.
    double fractionCompleted() const;

    bool isCancellable() const;
    bool isPausable() const;
    bool isCancelled() const;
    bool isPaused() const;
    void setCancellationHandler(std::function<void()> handler);
    void setPausingHandler(std::function<void()> handler);
    void setResumingHandler(std::function<void()> handler);
    void cancel();
    void pause();
    void resume();

private:
    mutable QMutex mutex_;
    qint64 total_ = UnknownTotal;
    qint64 completed_ = 0;
    bool cancelled_ = false;
    bool paused_ = false;
    std::function<void()> cancellationHandler_;
    std::function<void()> pausingHandler_;
    std::function<void()> resumingHandler_;
};

} // namespace splitac::net
