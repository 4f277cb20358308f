/*
 * Runs a one-shot session manager: main() sets up libSM and its listeners, prints the local
 * addresses, then polls standard input, listeners and connections in one loop.
 * IceProcessMessages() turns what a client sends into calls of the callbacks installed by
 * newClient(). At the end of the session the path is SmsSaveYourself() from the loop,
 * saveYourselfDone() answering with SmsDie(), and closeConnection() setting clientGone, which
 * stops the loop. The callbacks share state with main() through the two variables at the top.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>
#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>

// An X session manager (XSMP, through libSM) for tests, on this machine's local transport only.
// It prints "SESSION_MANAGER=<address>", says "registered" as a client joins, and when a line
// reaches its standard input it ends the session as a desktop does at logout: each client is asked
// to save itself for a shutdown, then told to die. It says "ended" once the client has gone.
//   session_manager

namespace {

// Set when a client closes its connection or its connection fails; the first client to go ends the
// program, even if others are still joined.
bool clientGone = false;
std::vector<SmsConn> clients;

// Accepts whatever previous ID a client offers and gives it a new one, so a client that resumes a
// session is treated like a new one. The previous ID is the callback's to free.
Status registerClient(SmsConn connection, SmPointer, char *previousId)
{
    std::free(previousId);
    char *id = SmsGenerateClientID(connection);
    SmsRegisterClientReply(connection, id ? id : const_cast<char *>("1solvane-test-client")); // copies it
    std::free(id);
    clients.push_back(connection);
    std::printf("registered\n");
    std::fflush(stdout);
    return 1;
}

// Permission comes at once, without queueing clients behind one another, so a client that asks is
// not left waiting.
void interactRequest(SmsConn connection, SmPointer, int)
{
    SmsInteract(connection);
}

void interactDone(SmsConn, SmPointer, Bool)
{
}

// A client's own wish for a save or shutdown is ignored; here a session ends through standard
// input.
void saveYourselfRequest(SmsConn, SmPointer, int, Bool, int, Bool, Bool)
{
}

void saveYourselfPhase2Request(SmsConn connection, SmPointer)
{
    SmsSaveYourselfPhase2(connection);
}

// The success flag is not looked at: a client that could not save is told to die too, so the
// shutdown goes on.
void saveYourselfDone(SmsConn connection, SmPointer, Bool)
{
    SmsDie(connection);
}

// The ICE connection is fetched before SmsCleanUp(), which frees the SmsConn it is read from. With
// shutdown negotiation off, IceCloseConnection() closes at once instead of asking the peer first.
void closeConnection(SmsConn connection, SmPointer, int count, char **reasons)
{
    SmFreeReasons(count, reasons);
    IceConn ice = SmsGetIceConnection(connection);
    SmsCleanUp(connection);
    IceSetShutdownNegotiation(ice, False);
    IceCloseConnection(ice);
    clientGone = true;
}

// Properties are not kept, but the array and its entries belong to the callback and must be freed
// here. This is why getProperties() answers with none.
void setProperties(SmsConn, SmPointer, int count, SmProp **properties)
{
    for (int i = 0; i < count; ++i)
        SmFreeProperty(properties[i]);
    std::free(properties);
}

void deleteProperties(SmsConn, SmPointer, int count, char **names)
{
    for (int i = 0; i < count; ++i)
        std::free(names[i]);
    std::free(names);
}

void getProperties(SmsConn connection, SmPointer)
{
    SmsReturnProperties(connection, 0, nullptr);
}

// The mask tells libSM which callbacks are filled in, so a handler added below needs its bit here
// as well.
Status newClient(SmsConn, SmPointer, unsigned long *mask, SmsCallbacks *callbacks, char **)
{
    *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask
        | SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask | SmsSaveYourselfDoneProcMask
        | SmsCloseConnectionProcMask | SmsSetPropertiesProcMask | SmsDeletePropertiesProcMask
        | SmsGetPropertiesProcMask;
    callbacks->register_client.callback = registerClient;
    callbacks->interact_request.callback = interactRequest;
    callbacks->interact_done.callback = interactDone;
    callbacks->save_yourself_request.callback = saveYourselfRequest;
    callbacks->save_yourself_phase2_request.callback = saveYourselfPhase2Request;
    callbacks->save_yourself_done.callback = saveYourselfDone;
    callbacks->close_connection.callback = closeConnection;
    callbacks->set_properties.callback = setProperties;
    callbacks->delete_properties.callback = deleteProperties;
    callbacks->get_properties.callback = getProperties;
    return 1;
}

// Only connections over the local transport are listened to (the others are closed at once), so
// any of this user's processes may join.
Bool anyLocalHost(char *)
{
    return True;
}

} // namespace

int main()
{
    char error[256];
    if (!SmsInitialize("solvane-test-session", "1.0", newClient, nullptr, anyLocalHost, sizeof error, error)) {
        std::fprintf(stderr, "SmsInitialize: %s\n", error);
        return 1;
    }
    int count = 0;
    IceListenObj *listeners = nullptr;
    if (!IceListenForConnections(&count, &listeners, sizeof error, error)) {
        std::fprintf(stderr, "IceListenForConnections: %s\n", error);
        return 1;
    }
    std::vector<IceListenObj> local;
    for (int i = 0; i < count; ++i) {
        char *address = IceGetListenConnectionString(listeners[i]);
        if (std::strncmp(address, "local/", 6) == 0) {
            // A client without shared authentication data passes ICE connection setup through this
            // procedure; the one given to SmsInitialize() does the same for the XSMP setup that
            // follows.
            IceSetHostBasedAuthProc(listeners[i], anyLocalHost);
            local.push_back(listeners[i]);
            std::printf("SESSION_MANAGER=%s\n", address);
        } else {
            ::close(IceGetListenConnectionNumber(listeners[i]));
        }
        std::free(address);
    }
    std::fflush(stdout);
    if (local.empty())
        return 1;

    std::vector<IceConn> connections;
    bool ending = false;
    while (!clientGone) {
        // The line on standard input is not read, so it stays readable; asking for POLLIN again
        // after it was seen would make each poll() return at once.
        std::vector<pollfd> watched { { STDIN_FILENO, short(ending ? 0 : POLLIN), 0 } };
        for (IceListenObj listener : local)
            watched.push_back({ IceGetListenConnectionNumber(listener), POLLIN, 0 });
        for (IceConn connection : connections)
            watched.push_back({ IceConnectionNumber(connection), POLLIN, 0 });
        // Bounded: a test that is gone leaves no session manager behind for long.
        if (::poll(watched.data(), watched.size(), 120000) <= 0)
            return 1;
        const size_t watchedConnections = connections.size(); // those accepted below wait a turn
        // End of input counts as well as a line. Clients that have registered by now are the ones
        // asked to save.
        if (watched[0].revents) {
            ending = true;
            for (SmsConn client : clients)
                SmsSaveYourself(client, SmSaveLocal, True, SmInteractStyleNone, False);
        }
        for (size_t i = 0; i < local.size(); ++i) {
            if (!(watched[1 + i].revents & POLLIN))
                continue;
            IceAcceptStatus status;
            if (IceConn connection = IceAcceptConnection(local[i], &status)) {
                while (IceConnectionStatus(connection) == IceConnectPending)
                    IceProcessMessages(connection, nullptr, nullptr);
                if (IceConnectionStatus(connection) == IceConnectAccepted)
                    connections.push_back(connection);
                else
                    IceCloseConnection(connection);
            }
        }
        for (size_t i = 0; i < watchedConnections && !clientGone; ++i) {
            // Entries follow the order they were added: with one listener and two connections, 0
            // is standard input, 1 the listener, 2 and 3 the connections. The loop stops at
            // clientGone because closeConnection() may just have freed connections[i].
            if (watched[1 + local.size() + i].revents
                && IceProcessMessages(connections[i], nullptr, nullptr) == IceProcessMessagesIOError)
                clientGone = true;
        }
    }
    IceFreeListenObjs(count, listeners);
    std::printf("ended\n");
    std::fflush(stdout);
    return 0;
}
