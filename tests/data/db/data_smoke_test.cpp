/*
 * Checks that the tests can create a temporary folder.
 */
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(DataLayer, TemporaryFolderIsWritable)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
}
