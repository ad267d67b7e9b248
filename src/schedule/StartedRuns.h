#pragma once

#include <QDate>
#include <QString>

#include <set>
#include <utility>

namespace splitac::schedule {

// The occurrences already started: an entry id and the local date it was due on. An entry runs
// at most once a day, so a caller that records a run here before delivering it never starts the
// same occurrence twice, also after a restart when it reads the record back.
class StartedRuns final {
public:
    void insert(const QString &entryId, QDate localDate);
    bool contains(const QString &entryId, QDate localDate) const;
    bool isEmpty() const { return runs_.empty(); }

private:
    std::set<std::pair<QString, qint64>> runs_; // entry id, Julian day
};

} // namespace splitac::schedule
