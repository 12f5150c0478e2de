/*
 * Searches for the text of the search field once typing pauses. Every scheduled run has its own
 * token, and m_searchTask holds the latest, so a new text or clearSearch cancels the run before
 * it, whether that still sleeps or awaits its reply.
 */
#include "session/Session.h"

#include "server/Detached.h"
#include "session/SessionText.h"

namespace {

constexpr qint64 searchLimit = 30;

} // namespace

void Session::scheduleSearch()
{
    if (m_searchTask)
        m_searchTask->cancel();
    const QString query = trimmedText(m_searchText);
    // The length is counted after trimming, so spaces around a short query do not help it reach
    // the minimum.
    if (graphemeCount(query) < minimumQueryLength) {
        m_searchTask.reset();
        write(m_isSearching, false, &Session::isSearchingChanged);
        write(m_searchResults, {}, &Session::searchResultsChanged);
        return;
    }
    write(m_isSearching, true, &Session::isSearchingChanged);
    const CancellationToken task;
    m_searchTask = task;
    detached(runSearch(this, query, task));
}

QCoro::Task<> Session::runSearch(QPointer<Session> self, QString query, CancellationToken task)
{
    co_await sleepUnlessCancelled(self->m_timings.searchDebounce, task);
    if (!self || task.isCancelled())
        co_return;
    // Taken after the pause, the guard stands for the sign-in under which the request is made.
    const SessionGuard guard(self);
    const APIResult<QList<SearchResult>> hits = co_await self->api().search(query, searchLimit, task);
    // A newer text, a cleared field or another sign-in owns the results by now.
    if (!guard || task.isCancelled())
        co_return;
    if (hits) {
        self->write(self->m_searchResults, *hits, &Session::searchResultsChanged);
    } else {
        self->write(self->m_searchResults, {}, &Session::searchResultsChanged);
        self->showBanner(hits.error().message);
    }
    self->write(self->m_isSearching, false, &Session::isSearchingChanged);
    // The token dropped here is this run's own: a newer run would have cancelled it first.
    self->m_searchTask.reset();
}

void Session::clearSearch()
{
    if (m_searchTask) {
        m_searchTask->cancel();
        m_searchTask.reset();
    }
    setSearchText(QString());
    write(m_searchResults, {}, &Session::searchResultsChanged);
    write(m_isSearching, false, &Session::isSearchingChanged);
}
