#include "platform/db/statementcounts.h"

#include <atomic>

namespace db {

namespace {

// Counted from any thread; a relaxed increment costs next to nothing beside
// the call it counts.
std::atomic<quint64> preparedCount{0};
std::atomic<quint64> executedCount{0};
std::atomic<quint64> fetchedCount{0};

}  // namespace

StatementCounts StatementCounts::operator-(const StatementCounts& earlier) const
{
    return {prepared - earlier.prepared, executed - earlier.executed, fetched - earlier.fetched};
}

StatementCounts statementCounts()
{
    return {preparedCount.load(std::memory_order_relaxed), executedCount.load(std::memory_order_relaxed),
            fetchedCount.load(std::memory_order_relaxed)};
}

namespace detail {

void countPrepared() { preparedCount.fetch_add(1, std::memory_order_relaxed); }
void countExecuted() { executedCount.fetch_add(1, std::memory_order_relaxed); }
void countFetched() { fetchedCount.fetch_add(1, std::memory_order_relaxed); }

}  // namespace detail

}  // namespace db
