/*
 * Swaps in handlers for Qt's messages, failed allocations and uncaught exceptions, and puts the
 * earlier ones back in End. Until then an ordinary message is copied into one process-wide list,
 * while a fatal one leads to EndStartup, worded by the explanation if one is set. End replays the
 * list through the earlier handler. The handlers are plain functions, so the state they share is
 * global and serves one guard at a time.
 */
#include "app/StartupGuard.h"

#include <QByteArray>
#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QtGlobal>

#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Holds copies of the context's strings, whose pointers need not stay valid after the handler
// returns.
struct HeldMessage {
    QtMsgType type;
    std::string file;
    int line;
    std::string function;
    std::string category;
    QString text;
};

// Guards held and explanation, since messages may come from any thread.
QMutex heldMutex;
std::vector<HeldMessage>* held = nullptr;
FatalExplanation* explanation = nullptr;
QtMessageHandler previousHandler = nullptr;
std::new_handler previousNewHandler = nullptr;
std::terminate_handler previousTerminate = nullptr;

void EndWith(const char* text)
{
    EndStartup(text, std::strlen(text));
}

void OnMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtFatalMsg) {
        // Qt's own text may run over several lines; its first line says what failed.
        const QByteArray line = message.section(QLatin1Char('\n'), 0, 0).toLocal8Bit();
        FatalExplanation explain;
        std::vector<StartupMessage> before;
        {
            const QMutexLocker lock(&heldMutex);
            if (explanation && held) {
                explain = *explanation;
                for (const HeldMessage& m : *held)
                    before.push_back({m.type, m.category, m.text.toStdString()});
            }
        }
        // Outside the lock: the explanation may make messages of its own.
        const std::string explained = explain ? explain(before, line.toStdString()) : std::string();
        // Without an explanation, or with an empty one, Qt's own first line is used.
        if (!explained.empty())
            EndStartup(explained.data(), static_cast<unsigned long>(explained.size()));
        EndStartup(line.constData(), static_cast<unsigned long>(line.size()));
    }
    const QMutexLocker lock(&heldMutex);
    if (held)
        held->push_back({type, context.file ? context.file : "", context.line,
                         context.function ? context.function : "",
                         context.category ? context.category : "", message});
}

// Must not return, or operator new would retry and call it again. It takes no lock: the allocation
// may have failed inside OnMessage while heldMutex was held.
void OnAllocationFailure()
{
    EndWith("out of memory");
}

void OnTerminate()
{
    // Rethrowing reveals the exception's type. With no exception, or one of another type, the
    // general text at the end is used.
    const std::exception_ptr current = std::current_exception();
    try {
        if (current)
            std::rethrow_exception(current);
    } catch (const std::bad_alloc&) {
        EndWith("out of memory");
    } catch (const std::exception& e) {
        EndWith(e.what());
    } catch (...) {
    }
    EndWith("start-up failed");
}

bool active = false;

} // namespace

void EndStartup(const char* text, unsigned long length)
{
    // sizeof counts the closing zero: 10 bytes, of which 9 are written.
    static const char prefix[] = "cylmass: ";
    [[maybe_unused]] ssize_t written = ::write(STDERR_FILENO, prefix, sizeof prefix - 1);
    written = ::write(STDERR_FILENO, text, length);
    written = ::write(STDERR_FILENO, "\n", 1);
    _exit(1);
}

StartupGuard::StartupGuard()
{
    // Comes before the handler, which drops ordinary messages while the list is null.
    held = new std::vector<HeldMessage>;
    previousHandler = qInstallMessageHandler(OnMessage);
    previousNewHandler = std::set_new_handler(OnAllocationFailure);
    previousTerminate = std::set_terminate(OnTerminate);
    active = true;
}

StartupGuard::~StartupGuard()
{
    End();
}

void StartupGuard::SetFatalExplanation(FatalExplanation explain)
{
    const QMutexLocker lock(&heldMutex);
    if (!explanation)
        explanation = new FatalExplanation;
    *explanation = std::move(explain);
}

void StartupGuard::End()
{
    // The destructor calls End again after RunFrame's queued call; a second pass would read the
    // list through a null pointer.
    if (!active)
        return;
    active = false;
    std::set_terminate(previousTerminate);
    std::set_new_handler(previousNewHandler);
    qInstallMessageHandler(previousHandler);
    std::vector<HeldMessage>* messages;
    {
        const QMutexLocker lock(&heldMutex);
        messages = held;
        held = nullptr;
        delete explanation;
        explanation = nullptr;
    }
    for (const HeldMessage& m : *messages) {
        const QMessageLogContext context(m.file.empty() ? nullptr : m.file.c_str(), m.line,
                                         m.function.empty() ? nullptr : m.function.c_str(),
                                         m.category.empty() ? nullptr : m.category.c_str());
        if (previousHandler)
            previousHandler(m.type, context, m.text);
    }
    delete messages;
}
