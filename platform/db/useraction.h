#pragma once

#include "platform/db/query.h"

#include <functional>

namespace db {

// Runs a dataset action the user started from a data-aware widget. A
// db::Abort (a before-hook said no) stops it silently; a db::Error shows its
// text for the user (Error::userText()) in an error box. True when the action ran to its end.
bool runUserAction(const std::function<void()>& action);

// True while the dataset holds a changed or new row not yet posted.
inline bool isEditing(const Query& dataset)
{
    return dataset.state() == DatasetState::Edit || dataset.state() == DatasetState::Insert;
}

}  // namespace db
