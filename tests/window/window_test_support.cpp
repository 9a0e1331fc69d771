/*
 * Registers the shared Qt application environment for every window test and implements the
 * working-folder guard, which switches into its temporary folder and later returns to the previous
 * one.
 */
#include "window_test_support.h"

#include <gtest/gtest.h>

namespace window_test {
namespace {

[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new qt_test::ApplicationEnvironment);

}  // namespace

ScopedWorkingFolder::ScopedWorkingFolder() : m_previous(QDir::currentPath()) {
    QDir::setCurrent(m_dir.path());
}

ScopedWorkingFolder::~ScopedWorkingFolder() { QDir::setCurrent(m_previous); }

}  // namespace window_test
