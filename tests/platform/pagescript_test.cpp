// The page scripts as resources: a library's script is found at its path below src/ with the
// file's text, and a name the build did not compile in stops the program instead of running
// an empty script.
#include "platform/PageScript.h"
#include "support/TestFiles.h"
#include <gtest/gtest.h>

namespace {
const QString kSink = QStringLiteral(":/platform/scripts/DocEventSink.js");
}

TEST(PageScript, ReadsTheSourceFileAtItsPathBelowSrc)
{
    const std::string source = readFile(QStringLiteral(VK_TESTS_DIR "/../src/platform/scripts/DocEventSink.js"));
    ASSERT_NE(source, "<missing>");
    EXPECT_EQ(platform::PageScript(kSink).toStdString(), source);
    EXPECT_EQ(platform::PageScript(QStringLiteral(":/platform/scripts/DocumentLinks.js")).toStdString(),
              readFile(QStringLiteral(VK_TESTS_DIR "/../src/platform/scripts/DocumentLinks.js")));
}

TEST(PageScript, MissingScriptStopsTheProgramNamingIt)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(platform::PageScript(QStringLiteral(":/platform/scripts/NoSuchScript.js")), "NoSuchScript\\.js");
}
