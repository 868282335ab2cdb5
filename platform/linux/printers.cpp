// Printers: the queues of the CUPS server the machine prints through, asked
// for with one CUPS-Get-Printers request (no browsing of the network). A
// machine without CUPS, or whose server does not answer, has no printers.
// The library (and the dozens it pulls in: TLS, Kerberos, D-Bus, ...) is
// loaded only when printers are asked for, so that a report run, which never
// asks, does not pay for linking it at start.
#include "platform/linux/machine.h"

#ifdef TQ_HAVE_CUPS
#include <cups/cups.h>

#include "platform/posix/dynlib.h"
#endif

namespace tq::linuxprov {

#ifdef TQ_HAVE_CUPS
namespace {

struct Queue {
    std::string name, info, location, makeModel, deviceUri;
    int state = 0;
    int type = 0;
    bool shared = false;
};

// A device address without the user name and password it may carry
// ("smb://user:secret@host/share").
std::string withoutCredentials(const std::string& uri) {
    const auto scheme = uri.find("://");
    if (scheme == std::string::npos) return uri;
    const auto hostStart = scheme + 3;
    const auto pathStart = uri.find('/', hostStart);
    const auto at = uri.rfind('@', pathStart == std::string::npos ? std::string::npos : pathStart);
    if (at == std::string::npos || at < hostStart) return uri;
    return uri.substr(0, hostStart) + uri.substr(at + 1);
}

bool networkUri(const std::string& uri) {
    const std::string scheme = lower(uri.substr(0, uri.find(':')));
    return scheme == "ipp" || scheme == "ipps" || scheme == "http" || scheme == "https" || scheme == "socket" ||
           scheme == "lpd" || scheme == "smb" || scheme == "dnssd" || scheme == "implicitclass";
}

// The few libcups functions the provider calls, looked up once.
struct Cups {
    const char* (*cupsServer)();
    int (*ippPort)();
    http_encryption_t (*cupsEncryption)();
    http_t* (*httpConnect2)(const char*, int, http_addrlist_t*, int, http_encryption_t, int, int, int*);
    void (*httpClose)(http_t*);
    ipp_t* (*ippNewRequest)(ipp_op_t);
    ipp_attribute_t* (*ippAddStrings)(ipp_t*, ipp_tag_t, ipp_tag_t, const char*, int, const char*, const char* const*);
    ipp_t* (*cupsDoRequest)(http_t*, ipp_t*, const char*);
    ipp_attribute_t* (*ippFirstAttribute)(ipp_t*);
    ipp_attribute_t* (*ippNextAttribute)(ipp_t*);
    ipp_tag_t (*ippGetGroupTag)(ipp_attribute_t*);
    const char* (*ippGetName)(ipp_attribute_t*);
    const char* (*ippGetString)(ipp_attribute_t*, int, const char**);
    int (*ippGetInteger)(ipp_attribute_t*, int);
    int (*ippGetBoolean)(ipp_attribute_t*, int);
    void (*ippDelete)(ipp_t*);
};

// Loads libcups on first use; nullptr when it is not installed.
const Cups* loadCups() {
    static const Cups* loaded = []() -> const Cups* {
        posix::DynamicLibrary lib("libcups.so.2");
        static Cups c;
        lib.find(c.cupsServer, "cupsServer");
        lib.find(c.ippPort, "ippPort");
        lib.find(c.cupsEncryption, "cupsEncryption");
        lib.find(c.httpConnect2, "httpConnect2");
        lib.find(c.httpClose, "httpClose");
        lib.find(c.ippNewRequest, "ippNewRequest");
        lib.find(c.ippAddStrings, "ippAddStrings");
        lib.find(c.cupsDoRequest, "cupsDoRequest");
        lib.find(c.ippFirstAttribute, "ippFirstAttribute");
        lib.find(c.ippNextAttribute, "ippNextAttribute");
        lib.find(c.ippGetGroupTag, "ippGetGroupTag");
        lib.find(c.ippGetName, "ippGetName");
        lib.find(c.ippGetString, "ippGetString");
        lib.find(c.ippGetInteger, "ippGetInteger");
        lib.find(c.ippGetBoolean, "ippGetBoolean");
        lib.find(c.ippDelete, "ippDelete");
        return lib.complete() ? &c : nullptr;
    }();
    return loaded;
}

std::vector<Queue> askServer() {
    std::vector<Queue> out;
    const Cups* lib = loadCups();
    if (!lib) return out;
    const Cups& cups = *lib;
    // The server the user's settings name (a local socket by default), with
    // a short connection timeout.
    http_t* http = cups.httpConnect2(cups.cupsServer(), cups.ippPort(), nullptr, AF_UNSPEC, cups.cupsEncryption(), 1,
                                     3000, nullptr);
    if (!http) return out;
    ipp_t* request = cups.ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
    static const char* const wanted[] = {"printer-name", "printer-info",  "printer-location",  "printer-make-and-model",
                                         "device-uri",   "printer-state", "printer-is-shared", "printer-type"};
    cups.ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                       static_cast<int>(std::size(wanted)), nullptr, wanted);
    ipp_t* response = cups.cupsDoRequest(http, request, "/");
    if (response) {
        Queue q;
        bool open = false;
        auto flush = [&] {
            if (open && !q.name.empty() && out.size() < 10000) out.push_back(q);
            q = Queue{};
            open = false;
        };
        for (ipp_attribute_t* a = cups.ippFirstAttribute(response); a; a = cups.ippNextAttribute(response)) {
            if (cups.ippGetGroupTag(a) != IPP_TAG_PRINTER) {
                flush();
                continue;
            }
            const char* name = cups.ippGetName(a);
            if (!name) {  // a separator between two printers
                flush();
                continue;
            }
            open = true;
            const std::string n = name;
            auto text = [&] {
                const char* v = cups.ippGetString(a, 0, nullptr);
                return v ? cleanText(v) : std::string();
            };
            if (n == "printer-name") q.name = text();
            else if (n == "printer-info") q.info = text();
            else if (n == "printer-location") q.location = text();
            else if (n == "printer-make-and-model") q.makeModel = text();
            else if (n == "device-uri") q.deviceUri = withoutCredentials(text());
            else if (n == "printer-state") q.state = cups.ippGetInteger(a, 0);
            else if (n == "printer-type") q.type = cups.ippGetInteger(a, 0);
            else if (n == "printer-is-shared") q.shared = cups.ippGetBoolean(a, 0) != 0;
        }
        flush();
        cups.ippDelete(response);
    }
    cups.httpClose(http);
    return out;
}

}  // namespace

Objects buildPrinters(Machine& m) {
    // A recorded tree has no print server of its own.
    if (!m.fs.live()) return {};
    Objects out;
    const std::string host = upper(m.hostname());
    for (const Queue& q : askServer()) {
        Props p;
        const bool network = (q.type & CUPS_PRINTER_REMOTE) != 0 || networkUri(q.deviceUri);
        p.text("Caption", q.name);
        p.text("Comment", q.info);
        p.boolean("Default", (q.type & CUPS_PRINTER_DEFAULT) != 0);
        p.text("DeviceID", q.name);
        p.text("DriverName", q.makeModel);
        p.boolean("Local", !network);
        p.text("Location", q.location);
        p.text("Name", q.name);
        p.boolean("Network", network);
        p.text("PortName", q.deviceUri);
        // IPP states 3 idle, 4 processing, 5 stopped; the service's 3 idle,
        // 4 printing, 7 offline.
        p.uint("PrinterStatus", q.state == 3 ? 3 : q.state == 4 ? 4 : q.state == 5 ? 7 : 2);
        p.boolean("Shared", q.shared);
        if (q.shared) p.text("ShareName", q.name);
        p.text("Status", q.state == 5 ? "Degraded" : "OK");
        p.text("SystemName", host);
        out.push_back(std::move(p));
    }
    return out;
}
#else
Objects buildPrinters(Machine&) { return {}; }
#endif

}  // namespace tq::linuxprov
