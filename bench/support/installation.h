#pragma once

#include <QString>

#include <functional>
#include <memory>

class DbConnection;
class Model_ServiceLocator;

// A large installation in the client's database: n real devices on
// loopback addresses nothing answers at, each of 16 channels, optionally
// each in one of the groups with all its channels.
namespace BenchInstallation {

constexpr int Channels = 16;

struct Shape
{
    int devices = 0;
    // 0: no groups; else device d goes into group 1 + (d - 1) % groups.
    int groups = 0;
    // The TDevice.Password column as stored (already encrypted when the
    // client is to log in with it).
    QString storedPassword;
};

// Replaces the devices, groups and group nodes inside the caller's
// transaction (16,000 rows in one write); the first error text, empty
// when done.
QString seed(DbConnection &db, const Shape &shape);

// The models over one installation, seeded and made anew only when the
// shape changes; the devices are logged out (nothing answers at their
// addresses, the login threads would only compete with what is measured).
class Models
{
public:
    Models();
    ~Models();
    // Extra rows a benchmark adds after the seeding, in the same
    // transaction (virtual devices, ...).
    using Extra = void (*)(DbConnection &db, int devices);
    void use(const Shape &shape, Extra extra = nullptr);
    // The models go before the application does.
    void release();

private:
    std::unique_ptr<Model_ServiceLocator> m_locator;
    Shape m_shape;
    Extra m_extra = nullptr;
};

// The body of a benchmark program over the client's database: a
// throw-away home, the application with only warnings printed, a super
// user logged in (the device list file needs the device right), the
// benchmarks run, then done() before the application ends.
int runBenchmarks(int argc, char **argv, void (*done)() = nullptr);
// The same without the benchmark library: body's result is the program's.
int runProgram(int argc, char **argv, const std::function<int()> &body);

} // namespace BenchInstallation
