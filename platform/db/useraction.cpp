/*
 * Turns a db::Abort or db::Error from a dataset action into false; other exceptions pass to the
 * caller.
 */
#include "platform/db/useraction.h"

#include "platform/db/error.h"
#include "platform/ui/dialogs.h"

namespace db {

bool runUserAction(const std::function<void()>& action)
{
    try {
        action();
        return true;
    } catch (const Abort&) {
    } catch (const Error& e) {
        ui::dialogs().error(e.userText());
    }
    return false;
}

}  // namespace db
