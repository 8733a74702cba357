#include "lan/loopback_executor.h"
#include "support/temp_database.h"
#include "data/db/event_dispatcher.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

// The data layer's tests, each database reached through the loopback executor.
int main(int argc, char **argv)
{
    useQtEventDispatcher();
    QCoreApplication app(argc, argv);
    TempDatabase::setExecutorWrapper(&makeLoopbackExecutor);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
