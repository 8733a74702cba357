#include "data/db/event_dispatcher.h"

#include <QByteArray>

void useQtEventDispatcher()
{
    // The switch Qt reads when it creates each thread's dispatcher.
    qputenv("QT_NO_GLIB", QByteArrayLiteral("1"));
}
