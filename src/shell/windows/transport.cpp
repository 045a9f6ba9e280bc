// The transport between pages and the shell in the engine's views.
#include "shell/windows/transport.hpp"

#include "shell/transport.hpp"

#include "shell/windows/web_message.hpp"

#include <shlwapi.h>
#include <utility>

namespace tressival::shell::windows_backend {
namespace {

using namespace webview2;

// SHCreateMemStream copies the bytes, so the stream does not depend on body afterwards; a null
// stream means it could not be made.
ComPtr<IStream> memory_stream(const std::string& body) {
    return ComPtr<IStream>::adopt(
        SHCreateMemStream(reinterpret_cast<const BYTE*>(body.data()), static_cast<UINT>(body.size())));
}

// A content type that would break the header block goes out as plain bytes instead.
std::string header_safe(std::string_view content_type) {
    // Example: a type of text/html followed by a newline and a second header would add a header
    // line, so it goes out as application/octet-stream; an empty type does as well.
    return content_type.empty() || content_type.find_first_of("\r\n") != std::string_view::npos
               ? std::string("application/octet-stream")
               : std::string(content_type);
}

// Wraps the body in a stream, builds the engine's response with Cache-Control: no-store and
// attaches it to the request; any failure returns its HRESULT without attaching a response.
HRESULT respond(ICoreWebView2Environment* engine, ICoreWebView2WebResourceRequestedEventArgs* args, int status,
                const wchar_t* reason, std::string_view content_type, const std::string& body) {
    auto stream = memory_stream(body);
    if (!stream) {
        return E_OUTOFMEMORY;
    }
    const std::wstring headers = widen("Content-Type: " + header_safe(content_type) + "\nCache-Control: no-store");
    ComPtr<ICoreWebView2WebResourceResponse> response;
    const HRESULT made = engine->CreateWebResourceResponse(stream.get(), status, reason, headers.c_str(),
                                                           response.put());
    if (FAILED(made)) {
        return made;
    }
    return args->put_Response(response.get());
}

// The request's text: the string the page posted, or the message as JSON where it posted another value.
std::wstring message_text(ICoreWebView2WebMessageReceivedEventArgs* args) {
    // TryGetWebMessageAsString fails when the page posted something other than a string, so a
    // posted number 5 arrives as the text 5; an empty text comes back when neither call works.
    CoTaskString text;
    if (SUCCEEDED(args->TryGetWebMessageAsString(text.put()))) {
        return std::wstring(text.view());
    }
    if (SUCCEEDED(args->get_WebMessageAsJson(text.put()))) {
        return std::wstring(text.view());
    }
    return {};
}

} // namespace

std::wstring own_origin_filter() {
    return widen(std::string(transport::own_origin) + "/*");
}

HRESULT serve_transport(ICoreWebView2* view, ICoreWebView2Environment* engine, const std::string& label,
                        const ViewEnvironment& environment) {
    const ViewEnvironment* served = &environment;
    // The resource handler captures the engine's environment because respond needs it for every
    // answer, long after this call returns.
    ComPtr<ICoreWebView2Environment> kept = ComPtr<ICoreWebView2Environment>::share(engine);
    auto on_resource = make_callback<ICoreWebView2WebResourceRequestedEventHandler>(
        [served, kept](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) -> HRESULT {
            if (args == nullptr) {
                return E_POINTER;
            }
            ComPtr<ICoreWebView2WebResourceRequest> request;
            CoTaskString uri;
            // A request whose URI cannot be read is left to the engine instead of failing the
            // event.
            if (FAILED(args->get_Request(request.put())) || !request || FAILED(request->get_Uri(uri.put()))) {
                return S_OK;
            }
            const auto path = own_origin_path(narrow(uri.view()), transport::own_origin);
            if (!path) {
                return S_OK; // not ours: the engine goes on with the request
            }
            // Without an asset provider each own-origin request gets a 404 reading no assets; a
            // provider's error text likewise becomes the 404 body.
            auto answer = served->own_origin
                              ? served->own_origin(*path)
                              : Result<OwnOriginAnswer, std::string>(unexpected(std::string("no assets")));
            if (!answer) {
                return respond(kept.get(), args, 404, L"Not Found", "text/plain", answer.error());
            }
            return respond(kept.get(), args, 200, L"OK", answer->content_type, answer->body);
        });
    auto on_message = make_callback<ICoreWebView2WebMessageReceivedEventHandler>(
        [served, label](ICoreWebView2* sender, ICoreWebView2WebMessageReceivedEventArgs* args) -> HRESULT {
            if (sender == nullptr || args == nullptr) {
                return E_POINTER;
            }
            // With no bridge set, messages are dropped without reply.
            if (!served->bridge) {
                return S_OK;
            }
            // The origin is the engine's record of the sending document, never what the page wrote.
            CoTaskString source;
            const std::string origin =
                SUCCEEDED(args->get_Source(source.put())) ? origin_of(narrow(source.view())) : std::string();
            const std::wstring text = message_text(args);
            // UTF-8 needs at least one byte per UTF-16 unit: a message this long is too large either way.
            const bool oversized = text.size() > transport::max_request_bytes + 32;
            // An oversized message is neither narrowed nor parsed: the bridge still sees the
            // request, with the flag set and whatever read_web_message makes of an empty string.
            const WebMessageRequest request = read_web_message(oversized ? std::string() : narrow(text));
            const BridgeAnswer answer =
                served->bridge(TransportRequest{origin, request.body, oversized, label});
            // A request without an id still reaches the bridge, but nothing is posted back.
            if (!request.id) {
                return S_OK;
            }
            // When web_message_answer yields nothing no reply is posted; a reply goes only to the
            // view that sent the message.
            if (auto posted = web_message_answer(*request.id, answer)) {
                sender->PostWebMessageAsString(widen(*posted).c_str());
            }
            return S_OK;
        });
    EventRegistrationToken token{};
    // Each registration that fails ends the set-up with its code, and the later ones are not made.
    if (HRESULT added = view->add_WebResourceRequested(on_resource.get(), &token); FAILED(added)) {
        return added;
    }
    // The filter limits WebResourceRequested to the own origin's URIs, in every resource context.
    if (HRESULT added = view->AddWebResourceRequestedFilter(own_origin_filter().c_str(), web_resource_context_all);
        FAILED(added)) {
        return added;
    }
    return view->add_WebMessageReceived(on_message.get(), &token);
}

} // namespace tressival::shell::windows_backend
