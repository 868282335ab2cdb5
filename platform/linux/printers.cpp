// Printers: the queues of the CUPS server the machine prints through, asked
// for with one CUPS-Get-Printers request (no browsing of the network). A
// machine without CUPS, or whose server does not answer, has no printers.
#include "platform/linux/machine.h"

#ifdef TQ_HAVE_CUPS
#include <cups/cups.h>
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

std::vector<Queue> askServer() {
    std::vector<Queue> out;
    // The server the user's settings name (a local socket by default), with
    // a short connection timeout.
    http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 3000, nullptr);
    if (!http) return out;
    ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
    static const char* const wanted[] = {"printer-name",     "printer-info",      "printer-location",
                                         "printer-make-and-model", "device-uri", "printer-state",
                                         "printer-is-shared", "printer-type"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  static_cast<int>(std::size(wanted)), nullptr, wanted);
    ipp_t* response = cupsDoRequest(http, request, "/");
    if (response) {
        Queue q;
        bool open = false;
        auto flush = [&] {
            if (open && !q.name.empty() && out.size() < 10000) out.push_back(q);
            q = Queue{};
            open = false;
        };
        for (ipp_attribute_t* a = ippFirstAttribute(response); a; a = ippNextAttribute(response)) {
            if (ippGetGroupTag(a) != IPP_TAG_PRINTER) {
                flush();
                continue;
            }
            const char* name = ippGetName(a);
            if (!name) {  // a separator between two printers
                flush();
                continue;
            }
            open = true;
            const std::string n = name;
            auto text = [&] {
                const char* v = ippGetString(a, 0, nullptr);
                return v ? cleanText(v) : std::string();
            };
            if (n == "printer-name") q.name = text();
            else if (n == "printer-info") q.info = text();
            else if (n == "printer-location") q.location = text();
            else if (n == "printer-make-and-model") q.makeModel = text();
            else if (n == "device-uri") q.deviceUri = withoutCredentials(text());
            else if (n == "printer-state") q.state = ippGetInteger(a, 0);
            else if (n == "printer-type") q.type = ippGetInteger(a, 0);
            else if (n == "printer-is-shared") q.shared = ippGetBoolean(a, 0) != 0;
        }
        flush();
        ippDelete(response);
    }
    httpClose(http);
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
