#include "admin/painting.h"

#include "platform/db/services.h"

#include <QCoreApplication>
#include <QPlainTextEdit>

namespace {
constexpr qint64 PaintEveryMs = 40;
}

void KeepPainted::operator()()
{
    if (timer_.elapsed() >= PaintEveryMs)
        now();
}

void KeepPainted::now()
{
    QCoreApplication::processEvents();
    timer_.restart();
}

db::ServiceOutput outputTo(QPlainTextEdit* memo, KeepPainted& paint)
{
    return {[memo, &paint](const QString& line) {
                memo->appendPlainText(line);
                paint();
            },
            [&paint] {
                paint();
                return true;
            }};
}
