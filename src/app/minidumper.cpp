#include "minidumper.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int CrashSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

// Everything the handler reads, prepared by the constructor. It is static
// rather than a member so that a handler still running in another thread
// never reads a destroyed object.
struct CrashContext
{
    char exeFolder[PATH_MAX];  // with its trailing "/"; empty when unknown
    char dataFolder[PATH_MAX]; // home/<app name>
    char logFolder[PATH_MAX];  // home/<app name>/log/
    char appName[NAME_MAX + 1];
    long utcOffset; // seconds to add to UTC for local time
    bool debugOutput;
};

CrashContext s_context;
std::atomic<MiniDumper *> s_instance{nullptr};
// The thread that writes the dump; the first crash wins.
std::atomic<pid_t> s_dumpingThread{0};
void *s_frames[64];

// Appends to a fixed buffer, keeping it NUL-terminated; what does not fit is
// dropped and remembered. No allocation, no locale: usable in the handler.
class Text
{
public:
    Text(char *buffer, std::size_t size) : m_buffer(buffer), m_size(size) { m_buffer[0] = '\0'; }

    Text &add(const char *text)
    {
        while (*text)
            put(*text++);
        return *this;
    }

    // printf's "%<width>d" when pad is ' ', "%0<width>d" when pad is '0'.
    Text &number(long long value, int width = 0, char pad = ' ')
    {
        char digits[24];
        int count = 0;
        unsigned long long magnitude =
            value < 0 ? 0ULL - static_cast<unsigned long long>(value) : value;
        do {
            digits[count++] = char('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude);
        const int length = count + (value < 0 ? 1 : 0);
        if (value < 0 && pad == '0')
            put('-');
        for (int i = length; i < width; ++i)
            put(pad);
        if (value < 0 && pad != '0')
            put('-');
        while (count)
            put(digits[--count]);
        return *this;
    }

    Text &hex(std::uintptr_t value)
    {
        char digits[2 * sizeof value];
        int count = 0;
        do {
            digits[count++] = "0123456789abcdef"[value & 0xf];
            value >>= 4;
        } while (value);
        add("0x");
        while (count)
            put(digits[--count]);
        return *this;
    }

    bool fits() const { return !m_overflow; }
    const char *data() const { return m_buffer; }
    std::size_t length() const { return m_length; }

private:
    void put(char c)
    {
        if (m_length + 1 < m_size) {
            m_buffer[m_length++] = c;
            m_buffer[m_length] = '\0';
        } else {
            m_overflow = true;
        }
    }

    char *m_buffer;
    std::size_t m_size;
    std::size_t m_length = 0;
    bool m_overflow = false;
};

const char *signalName(int signalNumber)
{
    switch (signalNumber) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGILL:
        return "SIGILL";
    case SIGFPE:
        return "SIGFPE";
    case SIGABRT:
        return "SIGABRT";
    default:
        return "signal";
    }
}

bool writeAll(int fd, const char *data, std::size_t length)
{
    while (length > 0) {
        const ssize_t n = ::write(fd, data, length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        length -= std::size_t(n);
    }
    return true;
}

void reportFailure(const char *what, const char *path, int error)
{
    if (!s_context.debugOutput)
        return;
    char buffer[PATH_MAX + 256];
    Text text(buffer, sizeof buffer);
    text.add("-----------MiniDumper-----------\n")
        .add(what)
        .add(" '")
        .add(path)
        .add("' (error ")
        .number(error)
        .add(")\n");
    writeAll(STDERR_FILENO, text.data(), text.length());
}

int createDumpFile(const char *folder, const MiniDumper::Time &time, char *path, std::size_t size)
{
    if (!folder[0] || !MiniDumper::formatFileName(path, size, folder, s_context.appName, time)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    return ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
}

void writeDump(int signalNumber, const siginfo_t *info)
{
    timespec now = {};
    clock_gettime(CLOCK_REALTIME, &now);
    const MiniDumper::Time time =
        MiniDumper::timeFromSeconds(std::int64_t(now.tv_sec) + s_context.utcOffset);

    char path[PATH_MAX] = {};
    int fd = createDumpFile(s_context.exeFolder, time, path, sizeof path);
    int error = errno;
    if (fd < 0 && s_context.dataFolder[0]) {
        ::mkdir(s_context.dataFolder, 0755);
        ::mkdir(s_context.logFolder, 0755);
        fd = createDumpFile(s_context.logFolder, time, path, sizeof path);
        error = errno;
    }
    if (fd < 0) {
        reportFailure("Failed to create the mini-dump file", path, error);
        return;
    }

    char buffer[1024];
    Text text(buffer, sizeof buffer);
    text.add(s_context.appName).add(" crash dump\nsignal: ").number(signalNumber).add(" ");
    text.add(signalName(signalNumber)).add("\ncode: ").number(info ? info->si_code : 0);
    // A signal sent by a process carries its sender, not a fault address.
    if (info && info->si_code <= 0)
        text.add("\nsent by process: ").number(info->si_pid);
    else
        text.add("\nfault address: ").hex(std::uintptr_t(info ? info->si_addr : nullptr));
    text.add("\nprocess: ").number(getpid()).add("\nthread: ").number(gettid());
    text.add("\ntime: ").number(time.year, 4, '0').add("-").number(time.month, 2, '0');
    text.add("-").number(time.day, 2, '0').add(" ").number(time.hour, 2, '0').add(":");
    text.number(time.minute, 2, '0').add(":").number(time.second, 2, '0');
    text.add("\nbacktrace:\n");
    if (!writeAll(fd, text.data(), text.length()))
        reportFailure("Failed to save the mini-dump file to", path, errno);
    else
        backtrace_symbols_fd(s_frames, backtrace(s_frames, int(std::size(s_frames))), fd);
    ::close(fd);
}

void onCrash(int signalNumber, siginfo_t *info, void *)
{
    const pid_t self = gettid();
    pid_t none = 0;
    if (s_dumpingThread.compare_exchange_strong(none, self)) {
        writeDump(signalNumber, info);
    } else if (none != self) {
        // Another thread writes the dump and then ends the process.
        for (;;)
            pause();
    }
    // Either the dump is written or this thread crashed while writing it.
    // With the default action back, the signal ends the process as soon as
    // the handler returns and unblocks it.
    struct sigaction byDefault = {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    sigaction(signalNumber, &byDefault, nullptr);
    raise(signalNumber);
}

bool copyPath(char *target, std::size_t size, const QString &path)
{
    const QByteArray bytes = QFile::encodeName(path);
    if (bytes.isEmpty() || std::size_t(bytes.size()) >= size) {
        target[0] = '\0';
        return false;
    }
    std::copy(bytes.cbegin(), bytes.cend(), target);
    target[bytes.size()] = '\0';
    return true;
}

void prepareContext(bool debugOutput)
{
    s_context.debugOutput = debugOutput;

    // No application object exists yet, so the executable is found here the
    // way Qt finds it; its base name is what appBaseName() becomes later.
    char exe[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe);
    QString appName = QString::fromLocal8Bit(program_invocation_short_name);
    s_context.exeFolder[0] = '\0';
    if (n > 0 && std::size_t(n) < sizeof exe) {
        const QFileInfo info(QFile::decodeName(QByteArray(exe, n)));
        appName = info.completeBaseName();
        copyPath(s_context.exeFolder, sizeof s_context.exeFolder,
                 info.absolutePath() + QLatin1Char('/'));
    }
    copyPath(s_context.appName, sizeof s_context.appName, appName);
    const QString dataFolder = QDir::homePath() + QLatin1Char('/') + appName;
    if (!copyPath(s_context.dataFolder, sizeof s_context.dataFolder, dataFolder) ||
        !copyPath(s_context.logFolder, sizeof s_context.logFolder, dataFolder + "/log/"))
        s_context.dataFolder[0] = s_context.logFolder[0] = '\0';

    // localtime_r may lock and read files, so the offset is taken now; a
    // change of daylight saving time during the run is not followed.
    const time_t now = time(nullptr);
    tm local = {};
    s_context.utcOffset = localtime_r(&now, &local) ? local.tm_gmtoff : 0;
}

} // namespace

MiniDumper::MiniDumper(bool debugOutput)
{
    MiniDumper *none = nullptr;
    if (!s_instance.compare_exchange_strong(none, this))
        qFatal("MiniDumper: a second instance in one process");

    prepareContext(debugOutput);
    // The first backtrace() loads the unwinder, which allocates; it must not
    // happen in the handler.
    backtrace(s_frames, 1);

    // A stack overflow leaves no room for the handler on the thread's own
    // stack.
    const std::size_t stackSize = std::max<std::size_t>(64 * 1024, SIGSTKSZ);
    m_stack = new char[stackSize];
    stack_t stack = {};
    stack.ss_sp = m_stack;
    stack.ss_size = stackSize;
    if (sigaltstack(&stack, &m_previousStack) != 0) {
        delete[] m_stack;
        m_stack = nullptr;
    }

    struct sigaction action = {};
    action.sa_sigaction = onCrash;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < SignalCount; ++i)
        sigaction(CrashSignals[i], &action, &m_previous[i]);
}

MiniDumper::~MiniDumper()
{
    for (int i = 0; i < SignalCount; ++i)
        sigaction(CrashSignals[i], &m_previous[i], nullptr);
    if (m_stack) {
        stack_t current = {};
        // Only the thread that made the dumper can take its stack back; from
        // another thread the stack is left in place rather than freed under
        // the thread that still has it.
        if (sigaltstack(nullptr, &current) == 0 && current.ss_sp == m_stack &&
            sigaltstack(&m_previousStack, nullptr) == 0)
            delete[] m_stack;
    }
    s_instance.store(nullptr);
}

MiniDumper::Time MiniDumper::timeFromSeconds(std::int64_t seconds)
{
    std::int64_t days = seconds / 86400;
    std::int64_t rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    // Days to the proleptic Gregorian calendar, counting 400-year eras from
    // 0000-03-01 so that the leap day ends each year.
    const std::int64_t z = days + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t dayOfEra = z - era * 146097;
    const std::int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
    const int month = int(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);

    Time time;
    time.year = int(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
    time.month = month;
    time.day = int(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    time.hour = int(rest / 3600);
    time.minute = int(rest / 60 % 60);
    time.second = int(rest % 60);
    return time;
}

bool MiniDumper::formatFileName(char *out, std::size_t size, const char *folder,
                                const char *appName, const Time &time)
{
    if (!out || size == 0)
        return false;
    Text text(out, size);
    text.add(folder).add(appName).add("_").number(time.year, 4);
    for (const int part : {time.month, time.day, time.hour, time.minute, time.second})
        text.add("_").number(part, 2, '0');
    text.add(".dmp");
    if (!text.fits()) {
        out[0] = '\0';
        return false;
    }
    return true;
}
