// The prompter server: one thread running the network, every page a
// session on it. Changes of the shared state come from any thread through
// the hub and are sent to every page from the network thread.
#include <atomic>
#include <utility> // before asio, which needs std::exchange
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include "serve/serve_api.h"
#include "serve/serve_pages.h"
#include "serve/serve_protocol.h"

namespace serve {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

constexpr std::size_t kRequestLimit = 8 * 1024;
// Set anew for each request, so it also ends a kept-alive connection on which no further request
// comes.
constexpr auto kRequestTimeout = std::chrono::seconds(20);

// A page the server has: its path, its type, its text.
struct Page {
  std::string_view path;
  std::string_view type;
  std::string_view body;
  bool display; // the display token opens it
};

// Found by exact path. An entry marked false needs the control role, so the display token is
// refused the control page and its script.
const Page kPages[] = {
    {"/display", "text/html; charset=utf-8", kDisplayPage, true},
    {"/control", "text/html; charset=utf-8", kControlPage, false},
    {"/prompter.js", "text/javascript; charset=utf-8", kPrompterScript, true},
    {"/prompter.css", "text/css; charset=utf-8", kPrompterStyle, true},
    {"/display.js", "text/javascript; charset=utf-8", kDisplayScript, true},
    {"/control.js", "text/javascript; charset=utf-8", kControlScript, false},
};

// The query value `name` of a request target, undecoded (tokens are hex).
std::string QueryValue(std::string_view target, std::string_view name) {
  // For /ws?t=ab&role=display the loop looks at t=ab, then at role=display. The first pair with
  // the name wins, and a part without an equals sign is passed over.
  const std::size_t question = target.find('?');
  if (question == std::string_view::npos) return {};
  std::string_view query = target.substr(question + 1);
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    const std::size_t eq = pair.find('=');
    if (eq != std::string_view::npos && pair.substr(0, eq) == name) return std::string(pair.substr(eq + 1));
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return {};
}

// Compares without leaving the length of the common prefix in the time taken.
bool SameToken(std::string_view a, std::string_view b) {
  // An empty token matches nothing, so a token left unset in the settings opens no page.
  if (a.size() != b.size() || a.empty()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

class Server;

// One page's WebSocket, worked on by the network thread. The server's set and the handlers still
// waiting share its ownership, so it must be made with make_shared. It holds one connection slot,
// taken over from the HttpSession, and gives it back in Close or when the handshake fails.
class Socket : public std::enable_shared_from_this<Socket> {
public:
  Socket(Server& server, websocket::stream<beast::tcp_stream> ws, Role role)
      : server_(server), ws_(std::move(ws)), role_(role) {}
  void Start(http::request<http::string_body> request);
  void Send(std::shared_ptr<const std::string> message);
  void Close();
  Role GetRole() const { return role_; }

private:
  void Read();
  void Take(std::string_view text);
  void WriteNext();

  Server& server_;
  websocket::stream<beast::tcp_stream> ws_;
  Role role_;
  beast::flat_buffer buffer_;
  // Messages in the order they go out, the front one being written. They are shared so that a
  // broadcast builds its text once for all pages.
  std::deque<std::shared_ptr<const std::string>> queue_;
  // True from the accepted handshake until Close.
  bool open_ = false;
};

// Owns the network thread and what the sessions share. Sessions hold a plain reference to it, so
// it must outlive them. Once the thread runs, sockets_ and sentText_ are its own; the counters,
// which other threads may read, are atomic, and the notice and the text document have a mutex
// each.
class Server final : public PromptServer {
public:
  Server(prompter::PrompterHub& hub, const ServeSettings& settings) : hub_(hub), settings_(settings) {}
  ~Server() override {
    // The order matters: first no more changes are posted, then the loop is stopped and joined,
    // and only then does this thread touch sockets_. After a failed Start there is neither
    // listener nor thread, hence the two tests.
    if (listener_ != 0) hub_.RemoveListener(listener_);
    io_.stop();
    if (thread_.joinable()) thread_.join();
    sockets_.clear();
  }

  bool Start(std::string& error);
  int Port() const override { return port_; }
  ServeStats Stats() const override {
    ServeStats stats;
    stats.dropped = dropped_;
    stats.refused = refused_;
    stats.connections = connections_;
    return stats;
  }
  void Notice(const std::string& text) override {
    // Posted because sockets_ belongs to the network thread; the handler carries its own copy of
    // the text. An empty text is broadcast too, so that open pages clear theirs, while pages that
    // connect later are sent none.
    asio::post(io_, [this, text] {
      {
        std::lock_guard lock(noticeMutex_);
        notice_ = text;
      }
      Broadcast(std::make_shared<const std::string>(NoticeMessage(text)));
    });
  }

  // For the sessions.
  prompter::PrompterHub& Hub() { return hub_; }
  const ServeSettings& Settings() const { return settings_; }
  void Dropped() { ++dropped_; }
  void Refused() { ++refused_; }
  // Testing and counting are two steps, which works because Accept alone calls this, on the
  // network thread. Each true result needs exactly one ReleaseConnection.
  bool TakeConnection() {
    if (connections_ >= static_cast<int>(settings_.maxConnections)) return false;
    ++connections_;
    return true;
  }
  void ReleaseConnection() { --connections_; }
  void Joined(const std::shared_ptr<Socket>& socket) { sockets_.insert(socket); }
  void Left(const std::shared_ptr<Socket>& socket) { sockets_.erase(socket); }
  std::string CurrentState() {
    prompter::PrompterState state;
    std::shared_ptr<const prompter::PromptText> text;
    hub_.Snapshot(state, text);
    return StateMessage(state, *text, hub_.NowMs());
  }
  std::string CurrentNotice() {
    std::lock_guard lock(noticeMutex_);
    return notice_.empty() ? std::string() : NoticeMessage(notice_);
  }
  std::shared_ptr<const std::string> TextFor(std::uint64_t& version);
  // Which role a token gives; none when it gives none.
  std::optional<Role> RoleOf(std::string_view token, std::string_view asked) const {
    // `asked` can only lower a role: whoever may control can ask for the display, but the display
    // token gives the display whatever is asked. Without tokens, everyone may control.
    if (!settings_.tokens) return asked == "display" ? Role::display : Role::control;
    if (SameToken(token, settings_.controlToken)) return asked == "display" ? Role::display : Role::control;
    if (SameToken(token, settings_.displayToken)) return Role::display;
    return std::nullopt;
  }

private:
  void Accept();
  void Changed();
  void Broadcast(std::shared_ptr<const std::string> message) {
    for (const auto& socket : sockets_) socket->Send(message);
  }

  prompter::PrompterHub& hub_;
  const ServeSettings settings_;
  int port_ = 0;
  std::size_t listener_ = 0;
  std::atomic<std::uint64_t> dropped_{0};
  std::atomic<std::uint64_t> refused_{0};
  std::atomic<int> connections_{0};
  std::set<std::shared_ptr<Socket>> sockets_;
  std::uint64_t sentText_ = 0;
  std::mutex noticeMutex_;
  std::string notice_;
  // The text document, made once for each version of the script.
  std::mutex textMutex_;
  // Holding the text itself, not just its address, keeps a later script from being given the same
  // address and passing for the one already turned into JSON.
  std::shared_ptr<const prompter::PromptText> textOf_;
  std::shared_ptr<const std::string> textDocument_;
  std::uint64_t textVersion_ = 0;
  // Last, so that they go first: the handlers still queued hold sessions
  // that use the members above as they go.
  asio::io_context io_{1};
  tcp::acceptor acceptor_{io_};
  std::thread thread_;
};

// One HTTP connection: pages, the text, or the upgrade to a WebSocket.
class HttpSession : public std::enable_shared_from_this<HttpSession> {
public:
  HttpSession(Server& server, tcp::socket socket) : server_(server), stream_(std::move(socket)) {}
  // The slot taken in Accept is given back when the last handler lets the session go, unless a
  // WebSocket has taken it over.
  ~HttpSession() {
    if (counted_) server_.ReleaseConnection();
  }
  void Start() {
    counted_ = true;
    Read();
  }

private:
  void Read() {
    // A parser reads one message only, so each request gets a new one. buffer_ is kept, as it may
    // already hold the start of the next request.
    parser_.emplace();
    parser_->header_limit(kRequestLimit);
    parser_->body_limit(kRequestLimit);
    stream_.expires_after(kRequestTimeout);
    http::async_read(stream_, buffer_, *parser_,
                     [self = shared_from_this()](beast::error_code ec, std::size_t) { self->Handle(ec); });
  }
  void Handle(beast::error_code ec);
  void Reply(http::status status, std::string_view type, std::string body, bool head = false);

  Server& server_;
  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  bool counted_ = false;
  bool keepAlive_ = false;
};

void HttpSession::Reply(http::status status, std::string_view type, std::string body, bool head) {
  auto response = std::make_shared<http::response<http::string_body>>(status, 11);
  response->set(http::field::server, "Folioframe");
  response->set(http::field::content_type, beast::string_view(type.data(), type.size()));
  response->set(http::field::cache_control, "no-store");
  response->set("X-Content-Type-Options", "nosniff");
  // The token is part of the page's address; this keeps the browser from passing that address on
  // in a Referer header.
  response->set("Referrer-Policy", "no-referrer");
  response->set("Content-Security-Policy",
                "default-src 'self'; connect-src 'self'; style-src 'self' 'unsafe-inline'; frame-ancestors *");
  response->keep_alive(keepAlive_);
  // The size is taken before the body is moved away. A HEAD request gets the length of the full
  // answer but no body.
  const std::size_t size = body.size();
  if (!head) response->body() = std::move(body);
  response->content_length(size);
  http::async_write(stream_, *response,
                    [self = shared_from_this(), response](beast::error_code ec, std::size_t) {
                      if (ec) return;
                      if (!response->keep_alive()) {
                        beast::error_code ignored;
                        self->stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
                        return;
                      }
                      self->Read();
                    });
}

void HttpSession::Handle(beast::error_code ec) {
  if (ec) {
    // A request too large or not HTTP is refused; a closed connection ends.
    if (ec != http::error::end_of_stream && ec != asio::error::operation_aborted && ec != beast::error::timeout &&
        ec != asio::error::connection_reset && ec != asio::error::eof) {
      server_.Refused();
      // After a request that can't be parsed there is no telling where the next one starts, so the
      // connection is not kept.
      keepAlive_ = false;
      Reply(http::status::bad_request, "text/plain; charset=utf-8", "Bad request\n");
    }
    return;
  }
  http::request<http::string_body> request = parser_->release();
  keepAlive_ = request.keep_alive();
  const std::string target(request.target());
  const std::string path = target.substr(0, target.find('?'));
  const std::string token = QueryValue(target, "t");
  const bool head = request.method() == http::verb::head;
  if (request.method() != http::verb::get && !head) {
    server_.Refused();
    Reply(http::status::method_not_allowed, "text/plain; charset=utf-8", "Method not allowed\n");
    return;
  }
  if (path == "/ws") {
    const std::optional<Role> role = server_.RoleOf(token, QueryValue(target, "role"));
    // A browser names the page that opens the socket: only the server's own.
    const auto origin = request.find(http::field::origin);
    const auto host = request.find(http::field::host);
    const bool originOk = origin == request.end() ||
                          (host != request.end() && origin->value() == "http://" + std::string(host->value()));
    if (!role || !originOk || !websocket::is_upgrade(request)) {
      server_.Refused();
      keepAlive_ = false;
      Reply(http::status::forbidden, "text/plain; charset=utf-8", "Forbidden\n");
      return;
    }
    // The WebSocket has timeouts of its own, set in Socket::Start; the request's deadline would
    // otherwise still cut the connection off.
    stream_.expires_never();
    counted_ = false; // the socket takes the connection over
    websocket::stream<beast::tcp_stream> ws(std::move(stream_));
    auto socket = std::make_shared<Socket>(server_, std::move(ws), *role);
    socket->Start(std::move(request));
    return;
  }
  std::string_view wanted = path;
  // Whoever may control lands on the control page, everyone else on the display page. That
  // includes a wrong token, which the role check below then refuses.
  if (wanted == "/") wanted = server_.RoleOf(token, "") == Role::control ? "/control" : "/display";
  for (const Page& page : kPages) {
    if (page.path != wanted) continue;
    const std::optional<Role> role = server_.RoleOf(token, "");
    if (!role || (!page.display && *role != Role::control)) {
      server_.Refused();
      Reply(http::status::forbidden, "text/plain; charset=utf-8", "Forbidden\n", head);
      return;
    }
    Reply(http::status::ok, page.type, std::string(page.body), head);
    return;
  }
  if (path == "/text.json") {
    if (!server_.RoleOf(token, "")) {
      server_.Refused();
      Reply(http::status::forbidden, "text/plain; charset=utf-8", "Forbidden\n", head);
      return;
    }
    std::uint64_t version = 0;
    const auto document = server_.TextFor(version);
    Reply(http::status::ok, "application/json; charset=utf-8", *document, head);
    return;
  }
  server_.Refused();
  Reply(http::status::not_found, "text/plain; charset=utf-8", "Not found\n", head);
}

void Socket::Start(http::request<http::string_body> request) {
  ws_.read_message_max(server_.Settings().maxMessageBytes);
  ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
  ws_.async_accept(request, [self = shared_from_this()](beast::error_code ec) {
    if (ec) {
      // open_ is still false, so Close would do nothing and the slot has to be given back here.
      self->server_.ReleaseConnection();
      return;
    }
    // Send drops messages until open_ is set, so this comes first. The hello is queued ahead of
    // the state, so the page knows its role before anything else.
    self->open_ = true;
    self->server_.Joined(self);
    self->Send(std::make_shared<const std::string>(HelloMessage(self->role_, self->server_.Hub().NowMs())));
    self->Send(std::make_shared<const std::string>(self->server_.CurrentState()));
    if (std::string notice = self->server_.CurrentNotice(); !notice.empty())
      self->Send(std::make_shared<const std::string>(std::move(notice)));
    self->Read();
  });
}

void Socket::Read() {
  ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
    if (ec) {
      // A message over the limit is dropped with its connection.
      if (ec == websocket::error::message_too_big) self->server_.Dropped();
      self->Close();
      return;
    }
    if (!self->ws_.got_text()) {
      self->server_.Dropped();
    } else {
      const auto data = self->buffer_.cdata();
      self->Take(std::string_view(static_cast<const char*>(data.data()), data.size()));
    }
    // async_read adds to what the buffer holds, so without this the next message would be parsed
    // together with the last. Take reads straight from the buffer, so it is emptied only
    // afterwards.
    self->buffer_.consume(self->buffer_.size());
    self->Read();
  });
}

void Socket::Take(std::string_view text) {
  const std::optional<ClientMessage> message = ParseClientMessage(text, server_.Settings().maxMessageBytes);
  if (!message) {
    server_.Dropped();
    return;
  }
  // Answered before the role is checked, since a display needs the server's clock as well.
  if (message->ping) {
    Send(std::make_shared<const std::string>(PongMessage(message->clientTime, server_.Hub().NowMs())));
    return;
  }
  if (role_ != Role::control) {
    server_.Dropped(); // a display only watches
    return;
  }
  std::string notice;
  // The notice goes to this page alone. A changed state is not sent here: it reaches the pages
  // through Changed, when the hub reports it.
  server_.Hub().Do(message->command, &notice);
  if (!notice.empty()) Send(std::make_shared<const std::string>(NoticeMessage(notice)));
}

void Socket::Send(std::shared_ptr<const std::string> message) {
  if (!open_) return;
  // A page that does not read its messages is not waited for without end.
  if (queue_.size() > 256) {
    Close();
    return;
  }
  queue_.push_back(std::move(message));
  // A size of 1 means that no write was under way; otherwise the running write's handler goes on
  // to this message. Beast allows only one write at a time on a WebSocket.
  if (queue_.size() == 1) WriteNext();
}

void Socket::WriteNext() {
  ws_.text(true);
  ws_.async_write(asio::buffer(*queue_.front()), [self = shared_from_this()](beast::error_code ec, std::size_t) {
    if (ec) {
      self->Close();
      return;
    }
    self->queue_.pop_front();
    if (!self->queue_.empty()) self->WriteNext();
  });
}

void Socket::Close() {
  // Reading and writing can both fail on the same broken connection, so a second call must do
  // nothing, or the slot would be given back twice.
  if (!open_) return;
  open_ = false;
  queue_.clear();
  server_.ReleaseConnection();
  beast::get_lowest_layer(ws_).close();
  server_.Left(shared_from_this());
}

std::shared_ptr<const std::string> Server::TextFor(std::uint64_t& version) {
  prompter::PrompterState state;
  std::shared_ptr<const prompter::PromptText> text;
  hub_.Snapshot(state, text);
  std::lock_guard lock(textMutex_);
  // The same text object means the same document, so many pages fetching one script cost one
  // conversion. The version handed out is the one stored with the document.
  if (text != textOf_) {
    textOf_ = text;
    textVersion_ = state.textVersion;
    textDocument_ = std::make_shared<const std::string>(TextDocument(*text, state.textVersion));
  }
  version = textVersion_;
  return textDocument_;
}

void Server::Changed() {
  // Read when the posted handler runs, not when the change was made: after two quick changes, both
  // handlers may send the newest state.
  const prompter::PrompterState state = hub_.State();
  // A new text is announced before the state, so a page hears of the new script before a position
  // in it. Other changes send the state alone.
  if (state.textVersion != sentText_) {
    sentText_ = state.textVersion;
    Broadcast(std::make_shared<const std::string>(TextChangedMessage(state.textVersion)));
  }
  Broadcast(std::make_shared<const std::string>(CurrentState()));
}

bool Server::Start(std::string& error) {
  beast::error_code ec;
  // make_address takes numeric addresses only, so localhost is replaced by hand and other names
  // are refused.
  const asio::ip::address address = asio::ip::make_address(settings_.host == "localhost" ? "127.0.0.1" : settings_.host, ec);
  if (ec) {
    error = "can't serve on " + settings_.host + ": not an IP address";
    return false;
  }
  const tcp::endpoint endpoint(address, static_cast<unsigned short>(settings_.port));
  acceptor_.open(endpoint.protocol(), ec);
  if (!ec) acceptor_.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) acceptor_.bind(endpoint, ec);
  if (!ec) acceptor_.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    error = "can't serve on " + settings_.host + " port " + std::to_string(settings_.port) + ": " + ec.message();
    return false;
  }
  // With port 0 the system has chosen one by now, and only the socket knows its number.
  port_ = acceptor_.local_endpoint().port();
  sentText_ = hub_.State().textVersion;
  // The hub may call this from another thread, so the work is only posted here and Changed runs on
  // the network thread.
  listener_ = hub_.OnChange([this] { asio::post(io_, [this] { Changed(); }); });
  // run() returns at once when it has nothing to wait for, so the first accept must be pending
  // before the thread starts.
  Accept();
  thread_ = std::thread([this] {
    for (;;) {
      try {
        // An exception leaves run() without stopping the io_context, so the loop can call it again
        // for the remaining handlers. A normal return, as after stop(), ends the thread.
        io_.run();
        return;
      } catch (const std::exception&) {
        // A session's failure ends that session alone.
      }
    }
  });
  return true;
}

void Server::Accept() {
  acceptor_.async_accept([this](beast::error_code ec, tcp::socket socket) {
    // The accept was cancelled, so no new one is started. After any other error the next accept
    // still follows, so one failed connection does not end the serving.
    if (ec == asio::error::operation_aborted) return;
    if (!ec) {
      if (TakeConnection()) {
        std::make_shared<HttpSession>(*this, std::move(socket))->Start();
      } else {
        ++refused_;
        beast::error_code ignored;
        socket.close(ignored);
      }
    }
    Accept();
  });
}

} // namespace

// On failure the unique_ptr destroys the server that did not start; on success release() makes the
// caller its owner.
PromptServer* StartServer(prompter::PrompterHub* hub, const ServeSettings* settings, std::string* error) {
  auto server = std::make_unique<Server>(*hub, *settings);
  if (!server->Start(*error)) return nullptr;
  return server.release();
}

} // namespace serve
