#include "lan/loopback_executor.h"
#include "support/temp_database.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <string>

// The data layer's tests, each database reached through the loopback executor.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    TempDatabase::setExecutorWrapper(&makeLoopbackExecutor);
    ::testing::InitGoogleTest(&argc, argv);
    // A paired machine never backs up, restores or wipes: its backup screen sends the owner
    // to the host, and the host refuses a client what those read of its file. Those cases run
    // on the plain file only.
    std::string filter = GTEST_FLAG_GET(filter);
    filter += filter.find('-') == std::string::npos ? "-" : ":";
    filter += "*Backup*";
    GTEST_FLAG_SET(filter, filter);
    return RUN_ALL_TESTS();
}
