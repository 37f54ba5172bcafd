// The one filter over Qt's messages: quiet while a photo loads, as before otherwise, and a
// fatal message always shown.
#include "message_filter.h"

#include <QString>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora {
namespace {

std::vector<std::string> g_seen;

// Stands for whatever handler a program had before the filter (Qt's own prints).
void capture(QtMsgType, const QMessageLogContext &, const QString &message)
{
    g_seen.push_back(message.toStdString());
}

TEST(MessageFilter, DropsWhatIsSaidWhileAPhotoLoads)
{
    qInstallMessageHandler(capture);
    InstallMessageFilter();
    InstallMessageFilter(); // a second call keeps the first filter, not a filter of the filter
    qWarning("before");
    {
        const QuietWhileLoading load;
        qDebug("debug");
        qInfo("info");
        qWarning("warning");
        qCritical("critical");
        {
            const QuietWhileLoading nested;
        }
        qWarning("after a nested load ended");
    }
    qWarning("after");
    EXPECT_EQ(g_seen, (std::vector<std::string>{"before", "after"}));
}

TEST(MessageFilterDeathTest, AFatalMessageShowsEvenWhileLoading)
{
    // A fresh process, so Qt's own handler is the one behind the filter.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            InstallMessageFilter();
            const QuietWhileLoading load;
            qFatal("the reader broke down");
        },
        "the reader broke down");
}

} // namespace
} // namespace velmora
