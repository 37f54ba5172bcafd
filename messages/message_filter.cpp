/*
 * Stands in front of Qt's previous message handler and drops messages while a load counter is
 * above zero. The counter is shared by the whole process, so a load on one thread also silences
 * the other threads.
 */
#include "message_filter.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <atomic>
#include <cstdio>

namespace velmora {

namespace {

std::atomic<int> g_loads{0};
std::atomic<QtMessageHandler> g_next{nullptr};
std::atomic<bool> g_installed{false};

void filter(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtFatalMsg && g_loads.load() > 0)
        return;
    // Null until InstallMessageFilter() has stored the previous handler; a message arriving before
    // that is printed here.
    if (const QtMessageHandler next = g_next.load()) {
        next(type, context, message);
        return;
    }
    const QByteArray line = qFormatLogMessage(type, context, message).toLocal8Bit() + '\n';
    std::fwrite(line.constData(), 1, std::size_t(line.size()), stderr);
}

} // namespace

void InstallMessageFilter()
{
    // The exchange lets one caller through. A second installation would store filter() as its own
    // successor, and it would call itself without end.
    if (g_installed.exchange(true))
        return;
    g_next = qInstallMessageHandler(filter);
}

QuietWhileLoading::QuietWhileLoading() { ++g_loads; }

QuietWhileLoading::~QuietWhileLoading() { --g_loads; }

} // namespace velmora
