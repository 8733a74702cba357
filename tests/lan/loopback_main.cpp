#include "lan/loopback_executor.h"
#include "support/temp_database.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

// The data layer's tests, each database reached through the loopback executor.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    TempDatabase::setExecutorWrapper(&makeLoopbackExecutor);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
