#pragma once

#include "platform/NameService.h"
#include "platform/Result.h"
#include "platform/StreamSocket.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <map>
#include <memory>
#include <optional>

namespace tools {

// The event-driven socket the scanner, the listener and the whois window share: an array of
// numbered elements created and destroyed at run time. Every element is a TCP client, a TCP
// listener or a bound UDP port; every event carries the index of the element that raised it and
// arrives later on the UI thread, never from inside a call on the component.
//
// Events: connected (Connect), error (number and description, see platform::SocketError),
// connectionRequest (a listener's waiting connection; one not taken with Accept during the
// event is accepted and closed, and listening goes on), dataArrival (bytes waiting for GetData;
// for UDP one event per datagram), peerClosed (the other end finished sending).
//
// Host names are looked up once per component and name (address literals of either family need
// no lookup) and connected to at the first address the system prefers; all
// elements connecting to the same name share that one answer until ForgetHosts().
class SocketComponent : public QObject {
    Q_OBJECT
public:
    enum class State { Closed, Resolving, Connecting, Connected, PeerClosed, Listening };

    // A connect that nobody answers fails with 10060 after this long unless set otherwise.
    static constexpr int kDefaultTimeoutMs = 20000;

    // Element 0 exists from the start.
    SocketComponent(platform::StreamSocketService &sockets, platform::NameService &names,
                    QObject *parent = nullptr);
    ~SocketComponent() override;

    // Creates element `index` (>= 0); false when it exists already.
    bool Load(int index);
    // Closes and removes element `index`; harmless when there is none. Allowed inside its events.
    void Unload(int index);
    bool Exists(int index) const;
    QList<int> Indices() const;

    // Properties of one element; reading a missing element gives the default.
    int Protocol(int index) const;                 // 0 TCP, 1 UDP
    void setProtocol(int index, int protocol);
    int LocalPort(int index) const;                // 0: the system chooses
    void setLocalPort(int index, int port);
    QString RemoteHost(int index) const;           // as given to Connect
    QString RemoteHostIP(int index) const;         // address of the peer as text (UDP: last sender)
    int RemotePort(int index) const;               // of the last connect (UDP: last sender)
    State state(int index) const;
    int Timeout(int index) const;                  // connect time-out, ms
    void setTimeout(int index, int milliseconds);

    // Starts a TCP connection without waiting; an omitted host or port keeps the last one. The
    // outcome is a connected or an error event. Fails at once only for a missing element, no
    // host, or a port outside 1-65535.
    platform::Status Connect(int index, std::optional<QString> host = std::nullopt,
                             std::optional<int> port = std::nullopt);
    // Listens on LocalPort: TCP accepts connection requests, UDP receives datagrams.
    platform::Status Listen(int index);
    // Ends any connection or listening; harmless when closed. A connection that never sent
    // anything (a probe) is reset, so neither end keeps it in TIME_WAIT.
    void Close(int index);
    // Element `index` takes the waiting connection `requestId` (closing what it had).
    platform::Status Accept(int index, int requestId);
    platform::Status SendData(int index, const QByteArray &data);
    platform::Status SendData(int index, const QString &text); // as 8-bit characters
    // The bytes received so far; the component keeps none of them afterwards.
    QByteArray GetData(int index);
    qint64 BytesReceived(int index) const;

    // Later connects look names up again.
    void ForgetHosts();

Q_SIGNALS:
    void connected(int index);
    void error(int index, int number, const QString &description);
    void connectionRequest(int index, int requestId);
    void dataArrival(int index, qint64 bytesTotal);
    void peerClosed(int index);

private:
    struct Element;
    Element *find(int index) const;
    void attach(int index, Element &e);
    void startConnect(Element &e, const platform::IpAddress &address);
    void resolved(const QString &host, const platform::HostLookup &answer);
    void takeIncoming(int index);

    platform::StreamSocketService &m_sockets;
    platform::NameService &m_names;
    std::map<int, std::unique_ptr<Element>> m_elements;
    QHash<QString, platform::IpAddress> m_hosts;    // names looked up, first address
    QHash<QString, QList<int>> m_waiting;           // names being looked up, elements waiting
    std::map<int, std::unique_ptr<platform::StreamSocket>> m_requests;
    int m_nextRequest = 1;
};

} // namespace tools
