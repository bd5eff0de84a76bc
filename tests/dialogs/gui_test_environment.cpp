// The QApplication the widget tests need, on the offscreen platform unless told otherwise.

#include <QApplication>

#include <gtest/gtest.h>

#include <memory>

namespace {

class GuiTestEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // QApplication keeps references to argc and argv, so they must outlive SetUp().
        static int argc = 1;
        static char name[] = "vatrix_gui_tests";
        static char *argv[] = {name, nullptr};
        app = std::make_unique<QApplication>(argc, argv);
    }

    void TearDown() override { app.reset(); }

    std::unique_ptr<QApplication> app;
};

// Initialising this variable registers the environment before main() starts the tests. GoogleTest
// takes ownership of the object, so nothing here deletes it.
[[maybe_unused]] const auto *const environment =
    ::testing::AddGlobalTestEnvironment(new GuiTestEnvironment);

}  // namespace
