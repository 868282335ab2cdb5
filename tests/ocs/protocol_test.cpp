// The exchange with an inventory server, against a local test server on
// 127.0.0.1: each kind of reply and each failure.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "ocs/protocol.h"
#include "platform/http.h"
#include "tests/support/http_server.h"

namespace {

using namespace tq::ocs;
using tq::test::TestHttpServer;
using Reply = TestHttpServer::Reply;

std::string reply(const std::string& response) {
    return compress("<?xml version=\"1.0\" encoding=\"UTF-8\"?><REPLY><RESPONSE>" + response + "</RESPONSE></REPLY>");
}

const std::string kInventory = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><REQUEST><CONTENT/>"
                               "<DEVICEID>PC-2026-01-01-00-00-00</DEVICEID><QUERY>INVENTORY</QUERY></REQUEST>";

// The line a send (through the platform's client unless given one) fails
// with; "(no failure)" when it goes through.
std::string failureLine(const std::string& url, int timeout = 10, const std::string& proxy = "",
                        tq::platform::HttpClient* through = nullptr) {
    const auto client = tq::platform::makeHttpClient();
    try {
        sendInventory(through ? *through : *client, {url, timeout, proxy}, "PC", kInventory);
    } catch (const SendError& e) {
        return e.what();
    }
    return "(no failure)";
}

// The proxy the environment names, for a test's lifetime.
struct ProxyEnvironment {
    explicit ProxyEnvironment(const char* proxy) { ::setenv("http_proxy", proxy, 1); }
    ~ProxyEnvironment() {
        ::unsetenv("http_proxy");
        ::unsetenv("no_proxy");
    }
};

TEST(OcsProtocol, CompressionRoundTripsAndRefusesGarbage) {
    const std::string text = "<REQUEST>" + std::string(100000, 'x') + "</REQUEST>";
    const std::string packed = compress(text);
    EXPECT_LT(packed.size(), text.size() / 10);
    EXPECT_EQ(static_cast<unsigned char>(packed[0]), 0x78);  // a zlib header, not gzip's 1f 8b
    EXPECT_EQ(uncompress(packed, text.size()), text);
    EXPECT_THROW(uncompress(packed, text.size() - 1), std::runtime_error);  // grows past the limit
    EXPECT_THROW(uncompress("<REPLY/>", 1000), std::runtime_error);
    EXPECT_THROW(uncompress(packed.substr(0, packed.size() / 2), text.size()), std::runtime_error);
    EXPECT_THROW(uncompress("", 1000), std::runtime_error);
}

TEST(OcsProtocol, PrologAndReplies) {
    EXPECT_EQ(prologXml("PC<&>-2026"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
              "<REQUEST><DEVICEID>PC&lt;&amp;&gt;-2026</DEVICEID><QUERY>PROLOG</QUERY></REQUEST>");
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"<REPLY><RESPONSE>SEND</RESPONSE></REPLY>", "SEND"},
        {"<?xml version='1.0'?>\n<REPLY>\n <RESPONSE> STOP </RESPONSE><PROLOG_FREQ>24</PROLOG_FREQ></REPLY>", "STOP"},
        {"<REPLY/>", ""},
        {"<REQUEST><RESPONSE>SEND</RESPONSE></REQUEST>", std::nullopt},
        {"<REPLY><RESPONSE>SEND</RESPONSE>", std::nullopt},
        {"<html><body>It works!</body></html>", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [xml, response] : cases) EXPECT_EQ(replyResponse(xml), response) << xml;
}

TEST(OcsProtocol, SendsPrologThenInventory) {
    TestHttpServer server({{200, reply("SEND")}, {200, reply("NO_ACCOUNT_UPDATE")}});
    auto client = tq::platform::makeHttpClient();
    std::string prolog;
    EXPECT_EQ(sendInventory(*client, {server.url(), 10}, "PC-2026-01-01-00-00-00", kInventory, &prolog), Outcome::Sent);
    EXPECT_EQ(prolog, "SEND");
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    for (const auto& r : requests)
        EXPECT_EQ(r.method + " " + r.target + " " + r.contentType + " " + r.userAgent,
                  "POST /ocsinventory application/x-compress-zlib Tallyquest_v" TQ_VERSION);
    EXPECT_EQ(uncompress(requests[0].body, 1 << 20), prologXml("PC-2026-01-01-00-00-00"));
    EXPECT_EQ(uncompress(requests[1].body, 1 << 20), kInventory);
}

TEST(OcsProtocol, NoInventoryUnlessTheServerAsks) {
    for (const char* answer : {"STOP", "OTHER", ""}) {
        TestHttpServer server({{200, reply(answer)}});
        auto client = tq::platform::makeHttpClient();
        EXPECT_EQ(sendInventory(*client, {server.url(), 10}, "PC", kInventory), Outcome::NotRequested) << answer;
        EXPECT_EQ(server.requests().size(), 1u) << answer;
    }
}

TEST(OcsProtocol, EachFailureIsOneClearLine) {
    struct Case {
        const char* what;
        std::vector<Reply> script;
        const char* message;  // a part of the line the user reads
        std::size_t requests;
    };
    // clang-format off
    const Case cases[] = {
        {"agent refused", {{400, ""}}, "refused this agent (HTTP 400); to allow it, add the line \"Tallyquest_v" TQ_VERSION
         "\" to the server's extra user agents file (on Debian /etc/ocsinventory/extra_useragents)", 1},
        {"server error", {{500, "boom"}}, "answered HTTP 500", 1},
        {"not found", {{404, reply("SEND")}}, "answered HTTP 404", 1},
        {"garbage", {{200, "\x01\x02garbage"}}, "not an inventory reply", 1},
        {"zlib, not a reply", {{200, compress("<html/>")}}, "not an inventory reply", 1},
        {"hangs up", {{200, "", Reply::Mode::Hangup}}, "cannot talk to the inventory server", 1},
        {"inventory refused", {{200, reply("SEND")}, {500, ""}}, "answered HTTP 500", 2},
        {"status out of range", {{0, "", Reply::Mode::Answer, 0, "HTTP/1.1 999999999999 Big\r\n\r\n"}},
         "answered something that is not HTTP", 1},
        {"10 MB header",
         {{0, "", Reply::Mode::Answer, 0, "HTTP/1.1 200 OK\r\nX-Pad: " + std::string(10 << 20, 'a') + "\r\n\r\n"}},
         "sent more than this program reads: its header is larger than 64 KB", 1},
        {"proxy wants credentials", {{407, ""}}, "asks for credentials (HTTP 407)", 1},
    };
    // clang-format on
    for (const Case& c : cases) {
        TestHttpServer server(c.script);
        const std::string line = failureLine(server.url());
        EXPECT_NE(line.find(c.message), std::string::npos) << c.what << ": " << line;
        EXPECT_EQ(line.find('\n'), std::string::npos) << c.what;
        EXPECT_EQ(server.requests().size(), c.requests) << c.what;
    }
}

TEST(OcsProtocol, AddressesWithCredentials) {
    EXPECT_EQ(shownAddress("http://alice:s3cr3t@host:8080/ocs"), "http://alice@host:8080/ocs");
    EXPECT_EQ(shownAddress("https://a:p@ss@host/x@y"), "https://a@host/x@y");
    EXPECT_EQ(shownAddress("http://host/ocs?u=a:b@c"), "http://host/ocs?u=a:b@c");
    EXPECT_EQ(addressWithoutUser("http://alice:s3cr3t@host/ocs"), "http://host/ocs");
    EXPECT_EQ(addressWithoutUser("http://host/ocs"), "http://host/ocs");
    EXPECT_EQ(clip(std::string(1000, 'x')).size(), 303u);
    EXPECT_EQ(clip("\xC3\xBC\xC3\xBC", 3), "\xC3\xBC...");  // never half a character
}

// Whatever the library or the platform quotes, no password of the server or
// of a proxy (given or from the environment) is shown, in any spelling.
TEST(OcsProtocol, NoMessageShowsAPassword) {
    const ProxyEnvironment environment("http://e:e%2Fnv@127.0.0.1:1");
    struct Quoting final : tq::platform::HttpClient {
        tq::platform::HttpReply post(const tq::platform::HttpRequest&) override {
            throw tq::platform::HttpError(tq::platform::HttpError::Kind::Other,
                                          "ftp://u:p%40ss@p and http://alice:s3cr3t@h say p@ss, e/nv, e%2fnv");
        }
    } quoting;
    const std::string line = failureLine("http://alice:s3cr3t@127.0.0.1:1/", 10, "ftp://u:p%40ss@p", &quoting);
    EXPECT_NE(line.find("ftp://u@p and http://alice@h say ***"), std::string::npos) << line;
    // libcurl's own words about a proxy it refuses quote its address.
    TestHttpServer server({{200, reply("STOP")}});
    const std::string refused = failureLine(server.url(), 10, "ftp://u:pp%34ss@127.0.0.1:1");
    EXPECT_NE(refused.find("ftp://u@127.0.0.1:1"), std::string::npos) << refused;
    for (const std::string& l : {line, refused})
        for (const char* password : {"p%40ss", "p@ss", "s3cr3t", "e/nv", "e%2", "pp4ss", "pp%34ss"})
            EXPECT_EQ(l.find(password), std::string::npos) << l;
}

// The environment's proxy, --proxy none and --proxy URL.
TEST(OcsProtocol, Proxies) {
    const ProxyEnvironment environment("");
    const auto ok = [] { return std::vector<Reply>{{200, reply("STOP")}}; };
    TestHttpServer server(ok()), fromEnv(ok()), given(ok());
    ::setenv("http_proxy", ("http://127.0.0.1:" + std::to_string(fromEnv.port())).c_str(), 1);
    const std::string url = "http://inventory.invalid/ocsinventory";
    EXPECT_EQ(failureLine(url), "(no failure)");
    ASSERT_EQ(fromEnv.requests().size(), 1u);
    EXPECT_EQ(fromEnv.requests()[0].target, url);  // a proxy's request names the whole address

    EXPECT_EQ(failureLine(server.url(), 10, "none"), "(no failure)");
    EXPECT_EQ(server.requests().size(), 1u);
    ::setenv("no_proxy", "inventory.invalid", 1);  // the option wins over the environment
    EXPECT_EQ(failureLine(url, 10, "http://127.0.0.1:" + std::to_string(given.port())), "(no failure)");
    EXPECT_EQ(given.requests().size(), 1u);
    EXPECT_EQ(fromEnv.requests().size(), 1u);
}

// --timeout is one deadline for both requests: each reply comes within it,
// both together do not. No timing is measured; the outcome tells.
TEST(OcsProtocol, OneDeadlineForTheWholeExchange) {
    TestHttpServer server(
        {{200, reply("SEND"), Reply::Mode::Answer, 700}, {200, reply("OK"), Reply::Mode::Answer, 700}});
    const std::string line = failureLine(server.url(), 1);
    EXPECT_NE(line.find("did not answer within 1 s"), std::string::npos) << line;
}

TEST(OcsProtocol, UnreachableServer) {
    const std::string closed = "http://127.0.0.1:" + std::to_string(TestHttpServer::closedPort()) + "/ocsinventory";
    const std::string line = failureLine(closed, 5);
    EXPECT_NE(line.find("cannot reach the inventory server " + closed), std::string::npos) << line;
}

}  // namespace
