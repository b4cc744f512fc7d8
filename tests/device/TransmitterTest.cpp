// The connection, device info and poll conversations of the core, frame by frame.
#include "device/EepromMap.h"
#include "device/Fix64usb.h"
#include "device/Transmitter.h"
#include "support/TransmitterLinkFixture.h"

namespace {

using namespace testsupport;

class Link : public TransmitterLinkFixture {};

// A fresh Transmitter rather than the fixture's link, so the exchanges recorded below come from
// Connect alone.
TEST_F(Link, ConnectSendsCommands2And4AtSlave254With250MsTimeouts) {
    device::Transmitter fresh(std::make_unique<FakeUsbLibrary>());
    const device::Connection c = fresh.Connect(0);
    EXPECT_TRUE(c.answered);
    EXPECT_EQ(c.deviceCount, 1u);
    // Connect sends exactly command 2 and then command 4, and leaves slave 254 and a 250 ms
    // timeout on the transport.
    EXPECT_EQ(TakeExchanges(), (std::vector<Exchange>{Command(2), Command(4)}));
    EXPECT_EQ(fresh.transport().slaveAddress, 254);
    EXPECT_EQ(fresh.transport().timeoutMs, 250);
}

TEST_F(Link, ASilentOrAbsentTransmitterIsToldApartByTheCount) {
    // No request is answered, yet the device count stays 1, which marks the transmitter as silent
    // rather than absent.
    SilentAfter(0);
    device::Transmitter fresh(std::make_unique<FakeUsbLibrary>());
    EXPECT_EQ(fresh.Connect(0).deviceCount, 1u);
    // Only a count of 0 reports the transmitter as absent.
    usb.deviceCount = 0;
    const device::Connection absent = fresh.Connect(0);
    EXPECT_FALSE(absent.answered);
    EXPECT_EQ(absent.deviceCount, 0u);
}

TEST_F(Link, AMissingLibraryRaises) {
    auto source = std::make_unique<FakeUsbLibrary>();
    // A library that cannot be loaded makes Connect throw device::DeviceError instead of returning
    // a Connection.
    source->loadable = false;
    device::Transmitter fresh(std::move(source));
    EXPECT_THROW(fresh.Connect(0), device::DeviceError);
}

TEST_F(Link, SerialNumberIsTheEepromReadAloneAfterAReopen) {
    // Bytes 7 and 8 hold the serial little-endian; both set to 0xFF give the largest 16-bit value,
    // 65535.
    model.eeprom()[7] = 0xFF;
    model.eeprom()[8] = 0xFF;
    EXPECT_EQ(link->ReadSerialNumber(0), 65535);
    EXPECT_EQ(TakeExchanges(), std::vector<Exchange>{Read(7, 2)});
    // Two closes, one for each pipe, from the reopen that comes before the read.
    EXPECT_EQ(usb.closes.size(), 2u);
}

TEST_F(Link, APollReadsTheValueAfterCommand1) {
    liveValues = {2500};
    const device::PollResult poll = link->Poll();
    EXPECT_EQ(poll.value, 2500.0f);
    EXPECT_FALSE(poll.linkLost);
    EXPECT_EQ(TakeExchanges(), (std::vector<Exchange>{Command(1), ValueRead()}));
}

TEST_F(Link, AFailedPollRetriesCommand1OnceAndTellsWhetherTheLinkIsLost) {
    SilentAfter(1);  // command 1 answers, the value does not; the retry does not either
    device::PollResult poll = link->Poll();
    EXPECT_FALSE(poll.value);
    EXPECT_TRUE(poll.linkLost);
    EXPECT_EQ(TakeExchanges(), (std::vector<Exchange>{Command(1), ValueRead(), Command(1)}));

    silentAfter.reset();
    // The counter n makes only the second request, the value read, go unanswered; the command-1
    // retry is answered, so the link is not reported as lost.
    usb.responder = [this, n = 0](const device::Frame& request) mutable -> std::optional<device::Frame> {
        if (n++ == 1) return std::nullopt;  // only the value goes unanswered
        return model.Respond(request);
    };
    poll = link->Poll();
    EXPECT_FALSE(poll.value);
    EXPECT_FALSE(poll.linkLost);
}

}  // namespace
