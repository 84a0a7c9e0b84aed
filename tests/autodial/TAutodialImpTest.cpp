/*
 * Drives a serial port through opening, configuring, sending and closing, using pseudo-terminals,
 * plain files, a FIFO and missing paths as devices. The port reports failures on the desktop it is
 * given, so the tests compare the messages recorded there and, in several cases, check that a
 * second, process-wide desktop stayed empty. Descriptor counts from TPseudoModem show whether the
 * port really let go of its device.
 */
#include "autodial/TAutodialImp.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "PseudoModem.h"
#include "frontend/TKScriptedDesktop.h"

namespace {

using namespace std::chrono_literals;

// Fills a single entry and leaves the others unconfigured. The port must be a valid index here, so
// tests of out-of-range ports configure entry 0 and give the bad number to Open.
TDialDevices OnPort(int port, const std::string& path)
{
    TDialDevices devices;
    devices[static_cast<size_t>(port)] = path;
    return devices;
}

TEST(TAutodialImp, ConfiguresTheLineRaw8N1AtTheNearestTableSpeed)
{
    // Speeds outside the table go to its nearer end: 0 gives 300 and 115200 gives 19200. Between
    // entries the closer one wins, as 2000 is 400 away from 2400 but 800 from 1200.
    struct {
        unsigned Requested;
        speed_t Expected;
    } const cases[] = { { 300, B300 }, { 2400, B2400 }, { 19200, B19200 }, { 2000, B2400 },
        { 0, B300 }, { 115200, B19200 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Requested);
        TPseudoModem modem;
        TKScriptedDesktop desktop;
        TAutodialImp port(desktop, OnPort(0, modem.SlavePath));
        ASSERT_TRUE(port.Open(0, c.Requested));
        termios line {};
        // Line settings belong to the terminal and not to a descriptor, so the test's own slave
        // shows what the port has set. The port is still open at this point.
        ASSERT_EQ(::tcgetattr(modem.Slave.Get(), &line), 0);
        EXPECT_EQ(::cfgetospeed(&line), c.Expected);
        // Eight data bits with the parity and second stop bit flags clear is 8N1.
        EXPECT_EQ(line.c_cflag & (CSIZE | PARENB | CSTOPB), static_cast<tcflag_t>(CS8));
        // CLOCAL makes the line ignore the modem control signals, so it can be used without
        // carrier before a call is up.
        EXPECT_TRUE(line.c_cflag & CLOCAL);
        EXPECT_FALSE(line.c_oflag & OPOST); // no CR LF translation on the way out
        EXPECT_FALSE(line.c_lflag & (ICANON | ECHO));
    }
}

TEST(TAutodialImp, MapsPortsToDevices)
{
    TDialDevices devices;
    devices[1] = "/dev/ttyUSB0";
    EXPECT_EQ(DialDevicePath(devices, 0), "/dev/ttyS0");
    EXPECT_EQ(DialDevicePath(devices, 1), "/dev/ttyUSB0");
    EXPECT_EQ(DialDevicePath(devices, 3), "/dev/ttyS3");

    // USB and ACM modems present come first, by kind and number; ttyS fills the rest.
    const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / "autodial-dev";
    // The directory name is fixed, so files left by an interrupted run would otherwise join the
    // list.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    // The names probe the matching and the order. As text "10" would sort before "2", "ttyUSBx"
    // has no number, and "tty0" and "ttyS9" are of other kinds. Plain files are enough for the
    // search to pick them up.
    for (const char* name : { "ttyACM0", "ttyUSB10", "ttyUSB2", "ttyUSBx", "tty0", "ttyS9" })
        std::ofstream(dir / name).put('\n');
    const std::string d = dir.string();
    // Three modems take the first three places, and the fill starts again at ttyS0 and not at the
    // index of the free place.
    EXPECT_EQ(DefaultDialDevices(d),
        (TDialDevices { d + "/ttyUSB2", d + "/ttyUSB10", d + "/ttyACM0", "/dev/ttyS0" }));
    EXPECT_EQ(DialDevicePath(devices, 0, d), d + "/ttyUSB2");
    EXPECT_EQ(DialDevicePath(devices, 1, d), "/dev/ttyUSB0"); // configured wins
    std::filesystem::remove_all(dir);
}

TEST(TAutodialImp, OpenFailuresNameThePortAsCom)
{
    // The configured entry is given apart from the port because ports 7 and -1 both fall back to
    // entry 0. The relative path is refused with the first line alone, with no device or system
    // error after it.
    struct {
        int Port;
        int ConfiguredOn;
        std::string Device;
        std::string Message;
    } const cases[] = {
        { 2, 2, "/nonexistent/modem",
            "Unable to open port COM3\n/nonexistent/modem: No such file or directory" },
        { 3, 3, "/nonexistent/modem",
            "Unable to open port COM4\n/nonexistent/modem: No such file or directory" },
        { 7, 0, "/nonexistent/modem", // out of range: COM1
            "Unable to open port COM1\n/nonexistent/modem: No such file or directory" },
        { -1, 0, "/nonexistent/modem",
            "Unable to open port COM1\n/nonexistent/modem: No such file or directory" },
        { 0, 0, "dev/ttyS0", "Unable to open port COM1" }, // relative path refused
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Port);
        TKScriptedDesktop desktop;
        const TKScriptedDesktop installed; // made last, so the process-wide one
        TAutodialImp port(desktop, OnPort(c.ConfiguredOn, c.Device));
        EXPECT_FALSE(port.Open(c.Port, 300));
        EXPECT_FALSE(port.GetIsOpen());
        EXPECT_TRUE(installed.Messages.empty());
        EXPECT_TRUE(installed.Beeps.empty());
        ASSERT_EQ(desktop.Messages.size(), 1u);
        EXPECT_EQ(desktop.Messages[0].Text, c.Message);
        EXPECT_EQ(desktop.Messages[0].Caption, "Vel");
        EXPECT_EQ(desktop.Messages[0].Flags, MB_OK | MB_ICONEXCLAMATION);
        EXPECT_EQ(desktop.Beeps, std::vector<int> { MB_ICONEXCLAMATION });
    }
}

TEST(TAutodialImp, NeverWritesToADeviceThatIsNotATerminal)
{
    // mkdtemp writes the final name into this buffer, so it has to be a writable array.
    char dir[] = "/tmp/vel-dial-XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    const std::string file = std::string(dir) + "/not-a-modem";
    const std::string fifo = std::string(dir) + "/fifo";
    {
        // The scope closes the new file before the port opens it.
        TUniqueFd created(::open(file.c_str(), O_WRONLY | O_CREAT, 0600));
    }
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : { file, fifo }) {
        SCOPED_TRACE(path);
        TKScriptedDesktop desktop;
        TAutodialImp port(desktop, OnPort(1, path));
        EXPECT_FALSE(port.Open(1, 1200)); // a FIFO without reader must not block either
        // After the failed open the port counts as closed, so Send fails and adds no second
        // message.
        EXPECT_FALSE(port.Send("ATDT123\r\n"));
        ASSERT_EQ(desktop.Messages.size(), 1u);
        // The wording is that of configuring, not opening: the path could be opened, but the
        // terminal call on it failed.
        EXPECT_EQ(desktop.Messages[0].Text,
            "Unable to configure port COM2\n" + path + ": Inappropriate ioctl for device");
    }
    struct stat st { };
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // A size of zero shows that neither the open nor the send left a byte in the file.
    EXPECT_EQ(st.st_size, 0);
    ::unlink(file.c_str());
    ::unlink(fifo.c_str());
    ::rmdir(dir);
}

TEST(TAutodialImp, SendOnAClosedPortFailsWithoutMessage)
{
    TKScriptedDesktop desktop;
    // No device table is needed, since the port is never opened.
    TAutodialImp port(desktop);
    EXPECT_FALSE(port.Send("ATH\r\n"));
    EXPECT_TRUE(desktop.Messages.empty());
}

TEST(TAutodialImp, AWriteThatCannotFinishFailsWithinTheTimeout)
{
    TPseudoModem modem; // nobody reads the master, so its buffer fills up
    TKScriptedDesktop desktop;
    const TKScriptedDesktop installed;
    TAutodialImp port(desktop, OnPort(0, modem.SlavePath), 200ms);
    ASSERT_TRUE(port.Open(0, 9600));
    // Returning at all is the point: without the timeout the write would wait for a reader
    // for good (and ctest's time limit would fail the test).
    EXPECT_FALSE(port.Send(std::string(4 << 20, '0')));
    ASSERT_EQ(desktop.Messages.size(), 1u);
    EXPECT_EQ(desktop.Messages[0].Text, "Unable to configure port COM1");
    EXPECT_TRUE(installed.Messages.empty());
    port.Close();
    // Just the modem's own slave is left, so a failed write does not keep the device open after
    // Close.
    EXPECT_EQ(modem.OpenSlaveDescriptors(), 1);
}

TEST(TAutodialImp, HoldsThePortExclusivelyUntilClosed)
{
    TPseudoModem modem;
    TKScriptedDesktop desktop;
    TAutodialImp first(desktop, OnPort(0, modem.SlavePath));
    // Constructing a port opens nothing, so two can share a device until one of them opens it.
    TAutodialImp second(desktop, OnPort(0, modem.SlavePath));
    ASSERT_TRUE(first.Open(0, 300));
    EXPECT_EQ(modem.OpenSlaveDescriptors(), 2);
    // The modem's own slave has been open since before the first port, so the refusal comes from
    // that port's hold and not from the device merely being open elsewhere.
    EXPECT_FALSE(second.Open(0, 300));
    ASSERT_EQ(desktop.Messages.size(), 1u);
    EXPECT_EQ(desktop.Messages[0].Text,
        "Unable to open port COM1\n" + modem.SlavePath + ": in use by another program");
    EXPECT_EQ(modem.OpenSlaveDescriptors(), 2); // the refused open let go of its descriptor
    first.Close();
    EXPECT_FALSE(first.GetIsOpen());
    EXPECT_EQ(modem.OpenSlaveDescriptors(), 1);
    // The refused port can be used again once the first has closed.
    EXPECT_TRUE(second.Open(0, 300));
}

} // namespace
