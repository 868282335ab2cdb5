// The assets beyond the report over a recorded laptop: monitors' EDIDs of
// connected outputs, the enclosure and its asset tag, batteries from the
// firmware and the kernel, USB devices, swap areas, the last login (what the
// inventory makes of these classes, the recorded laptop's golden files
// hold); and the printers of a CUPS server the test starts.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmpx.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "tests/support/tempdir.h"
#include "tree.h"

#if __has_include(<cups/cups.h>)
#include <cups/cups.h>
#define TQ_TEST_CUPS 1
#endif

namespace tq::linuxprov {
namespace {

using namespace testing;

// Login records as the C library writes them.
std::string loginRecord(short type, const char* user, long when) {
    struct utmpx u;
    std::memset(&u, 0, sizeof u);
    u.ut_type = type;
    std::strncpy(u.ut_user, user, sizeof u.ut_user);
    std::strncpy(u.ut_line, "tty2", sizeof u.ut_line);
    u.ut_tv.tv_sec = static_cast<decltype(u.ut_tv.tv_sec)>(when);
    return std::string(reinterpret_cast<const char*>(&u), sizeof u);
}

// The recorded laptop (its outputs, batteries, USB devices and swap areas)
// with its firmware table and login records, which are binary.
void laptop(Tree& t) {
    t.load("laptop-assets");
    // The firmware: a notebook enclosure with an asset tag; one battery of 5700 mWh x 10 (1644h) and 11520 mV
    // (2D00h), its serial number (1A2Bh) and date (526Fh: 2021-03-15) in the Smart Battery Data fields.
    const std::string enclosure("\x01\x8A\x02\x03\x04\x03\x03\x03\x03\0\0\0\0\0\x01\0\0\x05", 18),
        pack("\x01\x02\0\0\x03\x06\x44\x16\x00\x2D\x04\xFF\x2B\x1A\x6F\x52\0\x0A\0\0\0\0", 22);
    t.file("/sys/firmware/dmi/tables/DMI",
           structure(3, 0x0300, enclosure, {"LENOVO", "None", "PF2ABCDE", "INV-004711", "LENOVO_MT_20XW"}) +
               structure(22, 0x1600, pack, {"Front", "LGC", "5B10W13930", "03.01"}) + structure(127, 0xFEFF, "", {}));

    t.file("/var/log/wtmp",
           loginRecord(USER_PROCESS, "alice", 1700000000) + loginRecord(BOOT_TIME, "reboot", 1700000500) +
               loginRecord(USER_PROCESS, "bob", 1700003600) + loginRecord(DEAD_PROCESS, "", 1700009000) +
               loginRecord(USER_PROCESS, "alice", 1700001000));
}

TEST(Assets, RecordedLaptop) {
    Tree t;
    laptop(t);
    // The monitors of connected outputs that give an EDID, byte for byte.
    EXPECT_EQ(text(query(t.root(), "SELECT * FROM Tallyquest_MonitorEDID").at(0), "EDID").size(), 512u);
    // clang-format off
    expectAnswers(t.root(), {
        {"SELECT * FROM Tallyquest_MonitorEDID", 2,
         {{0, "DeviceID", "card0-HDMI-A-1"}, {0, "Port", "HDMI-A-1"}, {0, "EDID", "00FFFFFFFFFFFF0010AC0520*"},
          {1, "Port", "eDP-1"}}},
        {"SELECT * FROM Win32_PortableBattery", 1,
         {{0, "Name", "5B10W13930"}, {0, "Manufacturer", "LGC"}, {0, "Chemistry", 6}, {0, "DesignCapacity", 57000},
          {0, "CapacityMultiplier", 10}, {0, "DesignVoltage", "11520"}, {0, "ManufactureDate", "03/15/2021"},
          {0, "SerialNumber", "1A2B"}, {0, "SmartBatteryVersion", "03.01"}, {0, "Location", "Front"},
          {0, "MaxBatteryError", nullptr}}},
        // The mouse's battery and the mains are no batteries of the machine.
        {"SELECT * FROM Win32_Battery", 1,
         {{0, "Name", "5B10W13930"}, {0, "DeviceID", "1234 LGC 5B10W13930"}, {0, "Chemistry", 6},
          {0, "DesignCapacity", 57000}, {0, "FullChargeCapacity", 47232}, {0, "DesignVoltage", "11520"},
          {0, "EstimatedChargeRemaining", 87}, {0, "BatteryStatus", 1}, {0, "SerialNumber", "1234"},
          {0, "Manufacturer", "LGC"}, {0, "ManufactureDate", "03/15/2021"}}},
        {"SELECT * FROM Win32_PageFileUsage", 2,
         {{0, "Name", "/dev/nvme0n1p3"}, {0, "AllocatedBaseSize", 8191}, {0, "CurrentUsage", 1},
          {1, "Name", "/swap file"}, {1, "AllocatedBaseSize", 1023}}},
        // The latest login, not the last record written.
        {"SELECT UserName FROM Win32_ComputerSystem", 1, {{0, "UserName", "bob"}}},
        {"SELECT * FROM Win32_NetworkLoginProfile", 1,
         {{0, "Name", "bob"}, {0, "LastLogon", "20231114231320.000000+000"}}},
        // USB devices as the service lists them: the hub and root hub there to be
        // left out by their class, the stick's serial in its instance.
        {"SELECT * FROM Win32_PnPEntity WHERE DeviceID LIKE 'USB%'", 4,
         {{0, "DeviceID", "USB\\VID_05E3&PID_0608\\*"}, {0, "CompatibleID", "[\"USB\\\\Class_09*"},
          {1, "DeviceID", "USB\\VID_046D&PID_C31C\\*"}, {1, "CompatibleID", "[\"USB\\\\Class_03&SubClass_01&Prot_01*"},
          {2, "DeviceID", "USB\\VID_0781&PID_5567\\4C530001230606117211"}, {3, "DeviceID", "USB\\ROOT_HUB20\\*"},
          {2, "CompatibleID", R"(["USB\\Class_08&SubClass_01&Prot_01","USB\\Class_08&SubClass_01","USB\\Class_08"])"}}},
        // No print server in a recorded tree.
        {"SELECT * FROM Win32_Printer", 0, {}},
    });
    // clang-format on
}

TEST(Assets, HostileAndMissingSources) {
    Tree t;
    // FIFOs for the login records and a connected output's EDID, a swap list
    // that is a folder: nothing blocks, nothing is made up.
    t.file("/run/.keep", "").file("/var/log/.keep", "").attrs("/sys/class/drm/card1-VGA-1", {{"status", "connected"}});
    for (const char* fifo : {"/run/utmp", "/var/log/wtmp", "/sys/class/drm/card1-VGA-1/edid"})
        ASSERT_EQ(::mkfifo((t.root() + fifo).c_str(), 0600), 0) << fifo;
    t.file("/proc/swaps/x", "");
    t.file("/proc/meminfo", "MemTotal: 1000 kB\nSwapTotal:       2097148 kB\n");
    t.attrs("/sys/class/dmi/id", {{"chassis_type", "3"}, {"chassis_asset_tag", "Default string"}});
    // clang-format off
    expectAnswers(t.root(), {
        {"SELECT * FROM Tallyquest_MonitorEDID", 0, {}}, {"SELECT * FROM Win32_NetworkLoginProfile", 0, {}},
        {"SELECT * FROM Win32_PageFileUsage", 1, {{0, "AllocatedBaseSize", 2047}}},
        // Without a firmware table: the kernel's DMI fields, the tag as given.
        {"SELECT * FROM Win32_SystemEnclosure", 1,
         {{0, "ChassisTypes", "[3]"}, {0, "SMBIOSAssetTag", "Default string"}}},
        {"SELECT * FROM Win32_Battery", 0, {}}, {"SELECT * FROM Win32_PortableBattery", 0, {}},
    });
    // clang-format on
}

#ifdef TQ_TEST_CUPS
// A CUPS server of the test's own on a socket in a temporary folder, with a
// local queue (a file device) and a network queue whose address carries a
// password. (CUPS shares no raw queue, so both stay unshared.)
TEST(Assets, PrintersOfTheCupsServer) {
    if (::geteuid() != 0 || ::access("/usr/sbin/cupsd", X_OK) != 0 || ::access("/usr/sbin/lpadmin", X_OK) != 0)
        GTEST_SKIP() << "needs root and cupsd";
    Tree t;
    const std::string dir = t.root(), sock = dir + "/cups.sock";
    for (const char* d : {"/spool", "/tmp", "/cache", "/state", "/ppd", "/log"}) t.file(std::string(d) + "/.keep", "");
    t.file("/cupsd.conf", "Listen " + sock +
                              "\nBrowsing Off\nDefaultAuthType None\nLogLevel warn\n"
                              "<Location />\nOrder allow,deny\nAllow all\n</Location>\n"
                              "<Location /admin>\nOrder allow,deny\nAllow all\n</Location>\n");
    t.file("/cups-files.conf", "ServerRoot " + dir + "\nRequestRoot " + dir + "/spool\nTempDir " + dir +
                                   "/tmp\nCacheDir " + dir + "/cache\nStateDir " + dir + "/state\nErrorLog " + dir +
                                   "/log/error_log\nAccessLog " + dir + "/log/access_log\nPageLog " + dir +
                                   "/log/page_log\nFileDevice Yes\nSystemGroup root\n");
    ::chmod(dir.c_str(), 0755);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::execl("/usr/sbin/cupsd", "cupsd", "-f", "-c", (dir + "/cupsd.conf").c_str(), "-s",
                (dir + "/cups-files.conf").c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    struct Stop {
        pid_t pid;
        ~Stop() {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    } stop{pid};
    struct stat st;
    for (int i = 0; i < 100 && ::stat(sock.c_str(), &st) != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(::stat(sock.c_str(), &st), 0) << tq::testing::readFile(dir + "/log/error_log");
    const auto lpadmin = [&](const std::string& args) {
        return std::system(("/usr/sbin/lpadmin -h '" + sock + "' " + args + " 2>/dev/null").c_str());
    };
    ASSERT_EQ(lpadmin("-p Office -E -v file:///dev/null -m raw -D 'Office printer' -L 'Room 2' "
                      "-o printer-is-shared=false"),
              0);
    ASSERT_EQ(lpadmin("-p Plotter -E -v 'ipp://user:secret@127.0.0.1:9/printers/p' -m raw"), 0);
    ASSERT_EQ(lpadmin("-d Office"), 0);

    ::setenv("CUPS_SERVER", sock.c_str(), 1);
    cupsSetServer(sock.c_str());
    // clang-format off
    expectAnswers("/", {{"SELECT * FROM Win32_Printer", 2,
                         {{0, "Name", "Office"}, {0, "Comment", "Office printer"}, {0, "Location", "Room 2"},
                          {0, "PortName", "file:///dev/null"}, {0, "Default", "True"}, {0, "Local", "True"},
                          {0, "Shared", "False"}, {0, "PrinterStatus", 3}, {1, "Name", "Plotter"},
                          {1, "PortName", "ipp://127.0.0.1:9/printers/p"},  // never the password
                          {1, "Network", "True"}, {1, "Default", "False"}}}});
    // clang-format on
    cupsSetServer(nullptr);
    ::unsetenv("CUPS_SERVER");
}
#endif

TEST(Assets, NoPrintServerNoPrinters) {
    ::setenv("CUPS_SERVER", "/nonexistent/cups.sock", 1);
#ifdef TQ_TEST_CUPS
    cupsSetServer("/nonexistent/cups.sock");
#endif
    EXPECT_TRUE(query("/", "SELECT * FROM Win32_Printer").empty());
#ifdef TQ_TEST_CUPS
    cupsSetServer(nullptr);
#endif
    ::unsetenv("CUPS_SERVER");
}

}  // namespace
}  // namespace tq::linuxprov
