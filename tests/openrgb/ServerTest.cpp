// The SDK server on loopback sockets with real clients of Qt's: replies in
// order, actions to the host, the port taken by another server said plainly,
// and the clients dropped for too many, junk, half a packet or not reading,
// while the others go on.
#include "openrgb/Server.h"

#include "QtWaitFor.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QTcpSocket>

#include <gtest/gtest.h>

namespace tarvelon::openrgb {
namespace {

using tarvelon::testing::PumpUntil;

// Runs the server on a loopback port with Qt sockets as its clients, all in one thread, so nothing
// moves unless PumpUntil runs the event loop. Requests go from a socket through the server to this
// host, which supplies the controllers and records the actions it is handed. The fixture starts
// the server, connects clients and collects their replies. Tests that depend on the number of
// clients wait for ClientCount first, because a socket can be connected before the server has
// accepted it.
class FakeHost : public ServerHost
{
public:
    std::vector<Controller> Controllers() override
    {
        // Built anew at each call, so clearing `present` takes the keyboard away for the next
        // request.
        if (!present)
            return {};
        Controller c;
        c.name = "K";
        Mode direct;
        direct.name = "Direct";
        direct.flags = kHasPerLedColour;
        direct.colourMode = kColourModePerLed;
        c.modes = {direct};
        c.zone = {.name = "Z", .height = 1, .width = 2, .matrix = {0, 1}};
        c.leds = {{"A", 0}, {"B", 1}};
        c.colours = {0, 0};
        return {c};
    }
    void Apply(const Action& action) override { actions.push_back(action); }
    void ClientsChanged() override { ++clientChanges; }

    bool present = true;
    std::vector<Action> actions;
    int clientChanges = 0;
};

std::vector<uint8_t> Request(uint32_t id, std::vector<uint8_t> body = {})
{
    return Packet(0, id, body);
}

QByteArray Bytes(const std::vector<uint8_t>& bytes)
{
    // This constructor copies the bytes, so the result outlives the temporary vector that callers
    // pass in.
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

class OpenRgbServer : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Qt's sockets need an application object for their events. It keeps a reference to argc
        // and uses argv for as long as it lives, so these are static too.
        if (QCoreApplication::instance() == nullptr) {
            static int argc = 1;
            static char name[] = "openrgb_server_test";
            static char* argv[] = {name, nullptr};
            static QCoreApplication app(argc, argv);
        }
    }
    void Start(ServerLimits limits = {})
    {
        m_server = std::make_unique<Server>(m_host, limits);
        // Port 0 lets the system pick a free port, which Port() then tells. A failed assertion
        // leaves only Start, not the test that called it.
        ASSERT_TRUE(m_server->Listen(0)) << m_server->ErrorText().toStdString();
    }
    std::unique_ptr<QTcpSocket> Client()
    {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress::LocalHost, m_server->Port());
        EXPECT_TRUE(PumpUntil([&] { return socket->state() == QAbstractSocket::ConnectedState; }));
        return socket;
    }
    // Sends and waits for `replyBytes` bytes of answer.
    QByteArray Ask(QTcpSocket& socket, const std::vector<uint8_t>& request, qint64 replyBytes)
    {
        socket.write(Bytes(request));
        QByteArray reply;
        // The result of the wait is not checked: after a timeout the reply is just too short, and
        // the caller's comparison fails.
        PumpUntil([&] {
            reply += socket.readAll();
            return reply.size() >= replyBytes;
        });
        return reply;
    }
    bool Gone(QTcpSocket& socket)
    {
        return PumpUntil([&] { return socket.state() == QAbstractSocket::UnconnectedState; });
    }

    // Declared before the server, so it is destroyed after it and the server's reference to it
    // stays valid.
    FakeHost m_host;
    std::unique_ptr<Server> m_server;
};

TEST_F(OpenRgbServer, AnswersOnLoopbackAndHandsActionsToTheHost)
{
    Start();
    auto client = Client();
    // The 20 bytes are a header of 16 and a version number of 4.
    EXPECT_EQ(Ask(*client, Request(kRequestProtocolVersion, {3, 0, 0, 0}), 20),
              Bytes(Packet(0, kRequestProtocolVersion, std::vector<uint8_t>{5, 0, 0, 0})));
    const std::vector<uint8_t> data = ControllerData(m_host.Controllers()[0], 3);
    EXPECT_EQ(Ask(*client, Request(kRequestControllerData, {3, 0, 0, 0}), 16 + qint64(data.size())),
              Bytes(Packet(0, kRequestControllerData, data)));
    client->write(Bytes(Request(kUpdateSingleLed, {1, 0, 0, 0, 9, 8, 7, 0})));
    // An LED update has no reply, so the test waits for the host to receive the action.
    ASSERT_TRUE(PumpUntil([&] { return !m_host.actions.empty(); }));
    EXPECT_EQ(std::get<LedUpdate>(m_host.actions[0]).first, 1u);
    EXPECT_EQ(m_server->ClientCount(), 1);
}

TEST_F(OpenRgbServer, APortTakenIsSaidPlainly)
{
    Start();
    Server second(m_host);
    EXPECT_FALSE(second.Listen(m_server->Port()));
    EXPECT_TRUE(second.ErrorText().contains("in use")) << second.ErrorText().toStdString();
    EXPECT_FALSE(second.Listening());
}

TEST_F(OpenRgbServer, ClientsBeyondTheLimitAreTurnedAway)
{
    Start({.maxClients = 2});
    auto first = Client();
    auto second = Client();
    ASSERT_TRUE(PumpUntil([&] { return m_server->ClientCount() == 2; }));
    // Client() is not used here because it expects to see the connected state, which a socket
    // turned away at once may already have left.
    QTcpSocket third;
    third.connectToHost(QHostAddress::LocalHost, m_server->Port());
    EXPECT_TRUE(Gone(third));
    EXPECT_EQ(Ask(*first, Request(kRequestControllerCount), 20).size(), 20);
}

TEST_F(OpenRgbServer, JunkHalfPacketsAndDeafClientsAreDroppedAndOthersGoOn)
{
    Start({.maxClients = 8, .maxUnsentBytes = 4096, .partialPacketMs = 200});
    auto good = Client();
    auto junk = Client();
    auto half = Client();
    auto deaf = Client();
    deaf->setReadBufferSize(1024); // stops taking bytes from the system once full
    // All four must be accepted first, or the count of 1 below could be reached before the others
    // had even joined.
    ASSERT_TRUE(PumpUntil([&] { return m_server->ClientCount() == 4; }));

    junk->write("GET / HTTP/1.1\r\n\r\n");
    // Seven of the header's 16 bytes, which are never completed, so the 200 ms limit for a partial
    // packet applies.
    half->write(Bytes(Request(kRequestControllerCount)).left(7));
    // 4000 requests of 20 bytes ask for far more reply data than the 4096 unsent bytes allowed.
    const QByteArray requests = Bytes(Request(kRequestControllerData, {5, 0, 0, 0})).repeated(4000);
    deaf->write(requests);
    EXPECT_TRUE(Gone(*junk));
    EXPECT_TRUE(Gone(*half));
    EXPECT_TRUE(PumpUntil([&] {
        // 1000 bytes are 50 whole requests, so this client is not left with half a packet and goes
        // for its unread replies.
        deaf->write(requests.left(1000)); // keeps asking, never reads
        return m_server->ClientCount() == 1;
    })) << "a client that does not read is dropped";
    EXPECT_EQ(Ask(*good, Request(kRequestControllerCount), 20),
              Bytes(Packet(0, kRequestControllerCount, std::vector<uint8_t>{1, 0, 0, 0})));
}

TEST_F(OpenRgbServer, DeviceListChangesReachEveryClient)
{
    Start();
    auto first = Client();
    auto second = Client();
    // A client not yet accepted would miss the notice, which is sent once.
    ASSERT_TRUE(PumpUntil([&] { return m_server->ClientCount() == 2; }));
    m_host.present = false;
    m_server->DeviceListChanged();
    for (QTcpSocket* socket : {first.get(), second.get()}) {
        QByteArray got;
        ASSERT_TRUE(PumpUntil([&] {
            got += socket->readAll();
            return got.size() >= 16;
        }));
        EXPECT_EQ(got, Bytes(DeviceListUpdatedPacket()));
    }
    // The count is now 0, so the server asks the host again and does not answer from an earlier
    // list.
    EXPECT_EQ(Ask(*first, Request(kRequestControllerCount), 20),
              Bytes(Packet(0, kRequestControllerCount, std::vector<uint8_t>{0, 0, 0, 0})));
}

} // namespace
} // namespace tarvelon::openrgb
