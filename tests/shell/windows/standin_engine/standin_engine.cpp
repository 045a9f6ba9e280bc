// A stand-in for the browser engine's loader, built as WebView2Loader.dll and placed beside a test
// program. It plays a scripted page and records what the program asked of the engine, one JSON
// object per line, for the test to read.
//
// Its objects are laid out by hand: each interface's table is an array whose slots are filled by
// number, as the engine's binary interface numbers them, and the program's handlers are called
// through slot 3 of their tables. Nothing here comes from the program's own declarations, so a
// method declared out of place there calls the wrong slot here, and the record shows it.
//
// Environment:
//   TRESSIVAL_STANDIN_PAGE    the scenario file (optional): one step per line, see `load_scenario`
//   TRESSIVAL_STANDIN_RECORD  the file the record is appended to

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <objbase.h>
#include <windows.h>

namespace {

using Slot = void (*)();

// ---- text ------------------------------------------------------------------------------------------

std::string utf8(const wchar_t* text) {
    // Null gives an empty string. The first call measures the UTF-8 length including the
    // terminator: L"a" needs 2 and sizes the string to 1, and the second call writes the
    // terminator into the string's own final slot. An empty input (needed 1) or a failed
    // measurement (needed 0) skips the second call.
    if (text == nullptr) {
        return {};
    }
    const int needed = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(needed > 0 ? needed - 1 : 0), '\0');
    if (needed > 1) {
        WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), needed, nullptr, nullptr);
    }
    return out;
}

// The same measuring and conversion as `utf8`, from UTF-8 to UTF-16.
std::wstring utf16(const std::string& text) {
    const int needed = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    std::wstring out(static_cast<std::size_t>(needed > 0 ? needed - 1 : 0), L'\0');
    if (needed > 1) {
        MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, out.data(), needed);
    }
    return out;
}

// Out strings are allocated with CoTaskMemAlloc, since COM callers free them with CoTaskMemFree;
// if the allocation fails, the caller gets null.
wchar_t* task_string(const std::wstring& text) {
    auto* out = static_cast<wchar_t*>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
    if (out != nullptr) {
        text.copy(out, text.size());
        out[text.size()] = L'\0';
    }
    return out;
}

std::string json(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                out += escaped;
            } else {
                out.push_back(static_cast<char>(c));
            }
        }
    }
    return out + "\"";
}

// The process's environment as the system holds it now (the C run time's copy is taken at start).
std::string environment_variable(const wchar_t* name) {
    wchar_t value[32768];
    const DWORD length = GetEnvironmentVariableW(name, value, 32768);
    // A missing variable gives 0, and a value too long for the buffer gives the size it would
    // need, 32768 or more; both read as empty.
    return length == 0 || length >= 32768 ? std::string() : utf8(value);
}

// ---- the record ------------------------------------------------------------------------------------

void record(const std::string& fields) {
    // The path is read anew on every call; with no record file set, every record is dropped.
    const std::string path = environment_variable(L"TRESSIVAL_STANDIN_RECORD");
    if (path.empty()) {
        return;
    }
    // Appends one object per line; binary mode keeps each line ending a bare newline.
    std::ofstream out(path, std::ios::app | std::ios::binary);
    out << "{" << fields << "}\n";
}

// Gives the field `"event":"<name>"`; callers add their further fields after a comma.
std::string event(const char* name) {
    return std::string("\"event\":") + json(name);
}

// ---- the scenario ----------------------------------------------------------------------------------

struct Step {
    // The line "post main hello there" gives command `post`, first `main` and rest `hello there`.
    std::string command;
    std::string first;
    std::string rest;
};

struct Scenario {
    // Without a scenario file, the runtime is found and every creation succeeds.
    bool runtime = true;
    HRESULT fail_environment = S_OK;
    HRESULT fail_controller = S_OK;
    HRESULT fail_script = S_OK;
    std::vector<Step> page; // played after the first navigation
};

// Lines: "runtime none", "fail environment|controller|script <hex HRESULT>", and the page's steps:
// "post <source> <text>" (a string message), "post-json <source> <json>", "request <uri>", "quit".
Scenario load_scenario() {
    Scenario scenario;
    const std::string path = environment_variable(L"TRESSIVAL_STANDIN_PAGE");
    if (path.empty()) {
        return scenario;
    }
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        // Drops the carriage return of a CRLF line so it does not end up in the last word.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        std::istringstream words(line);
        Step step;
        words >> step.command >> step.first;
        std::getline(words >> std::ws, step.rest);
        // Blank lines, and lines whose first word starts with '#', are skipped.
        if (step.command.empty() || step.command[0] == '#') {
            continue;
        }
        if (step.command == "runtime") {
            // Only `runtime none` removes the runtime; any other word leaves it present.
            scenario.runtime = step.first != "none";
        } else if (step.command == "fail") {
            // The code is read as hexadecimal, so `fail controller 80004005` stores 0x80004005; a
            // target other than the three is ignored.
            const auto code = static_cast<HRESULT>(std::stoul(step.rest, nullptr, 16));
            if (step.first == "environment") {
                scenario.fail_environment = code;
            } else if (step.first == "controller") {
                scenario.fail_controller = code;
            } else if (step.first == "script") {
                scenario.fail_script = code;
            }
        } else {
            // Any other command joins the page in file order; commands `play_page` does not know
            // are passed over when played.
            scenario.page.push_back(step);
        }
    }
    return scenario;
}

Scenario& scenario() {
    // Loaded on first use and kept for the process, so later changes to the file or its variable
    // are not seen.
    static Scenario loaded = load_scenario();
    return loaded;
}

// ---- the engine's asynchrony: work posted to a hidden window of the calling thread ------------------

std::deque<std::function<void()>>& tasks() {
    static std::deque<std::function<void()>> queue;
    return queue;
}

LRESULT CALLBACK task_window(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_APP) {
        // Each WM_APP runs the oldest task. `later` posts one message per task, so tasks run once
        // each in the order they were queued, and a task queued while another runs comes after
        // those already waiting.
        if (!tasks().empty()) {
            auto task = std::move(tasks().front());
            tasks().pop_front();
            task();
        }
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

HWND task_target() {
    static HWND window = [] {
        WNDCLASSW type{};
        type.lpfnWndProc = &task_window;
        type.hInstance = GetModuleHandleW(nullptr);
        type.lpszClassName = L"TressivalStandInEngine";
        RegisterClassW(&type);
        // A message-only window, made on first use by the thread that first queues a task; tasks
        // then run only when that thread's message loop dispatches, never inside the call that
        // queued them.
        return CreateWindowExW(0, type.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, type.hInstance,
                               nullptr);
    }();
    return window;
}

// Defers the task until the program next pumps messages, so the answers to the engine's calls come
// asynchronously.
void later(std::function<void()> task) {
    tasks().push_back(std::move(task));
    PostMessageW(task_target(), WM_APP, 0, 0);
}

// ---- objects laid out by hand -------------------------------------------------------------------

template <class Data> struct Object {
    // The table pointer comes first, so a pointer to the object is a pointer to its table pointer,
    // the layout COM callers read; an object starts with one reference, the caller's.
    const Slot* table;
    std::atomic<ULONG> references{1};
    // The one interface, besides IUnknown, that the object answers to.
    GUID iid;
    Data data;
};

template <class Data> HRESULT STDMETHODCALLTYPE query(Object<Data>* self, REFIID iid, void** out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    // Both identifiers give the same object, with a reference added for the caller; any other
    // identifier gives null and E_NOINTERFACE.
    if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, self->iid)) {
        ++self->references;
        *out = self;
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}
template <class Data> ULONG STDMETHODCALLTYPE add_ref(Object<Data>* self) {
    return ++self->references;
}
template <class Data> ULONG STDMETHODCALLTYPE release(Object<Data>* self) {
    const ULONG left = --self->references;
    if (left == 0) {
        delete self;
    }
    return left;
}

// A slot the program should never call: the record names it.
template <int Number> HRESULT STDMETHODCALLTYPE unexpected_slot(void*) {
    // Records its own slot number, so a call through a slot that was never filled shows which slot
    // was reached.
    record(event("unexpected-slot") + ",\"slot\":" + std::to_string(Number));
    return E_NOTIMPL;
}

template <std::size_t N, std::size_t... I> std::vector<Slot> unexpected_slots(std::index_sequence<I...>) {
    return {reinterpret_cast<Slot>(&unexpected_slot<static_cast<int>(I)>)...};
}

template <class Data, std::size_t N> struct Table {
    // Every slot starts as its reporter; the constructor fills slots 0 to 2 with IUnknown's
    // methods, and each table function fills the slots it serves.
    std::vector<Slot> slots = unexpected_slots<N>(std::make_index_sequence<N>());
    Table() {
        set(0, &query<Data>);
        set(1, &add_ref<Data>);
        set(2, &release<Data>);
    }
    // `at` throws on a slot number past the table's size rather than writing outside it.
    template <class F> void set(std::size_t slot, F function) { slots.at(slot) = reinterpret_cast<Slot>(function); }
};

// The new object carries one reference, owned by whoever it is handed to.
template <class Data> Object<Data>* make(const Slot* table, const GUID& iid, Data data) {
    return new Object<Data>{table, 1, iid, std::move(data)};
}

// The program's handlers are COM objects; objects made here answer through the same first three
// slots, so these work on both.
void add_ref_unknown(void* object) {
    reinterpret_cast<IUnknown*>(object)->AddRef();
}
void release_unknown(void* object) {
    if (object != nullptr) {
        reinterpret_cast<IUnknown*>(object)->Release();
    }
}

// Calls slot 3 (Invoke) of a handler the program gave.
template <class... Args> HRESULT invoke(void* handler, Args... args) {
    using Function = HRESULT(STDMETHODCALLTYPE*)(void*, Args...);
    // The first word of a COM object points to its table; slot 3 is called with the handler as its
    // first argument, then the given arguments.
    auto** table = *reinterpret_cast<Slot**>(handler);
    return reinterpret_cast<Function>(table[3])(handler, args...);
}

// The interface identifiers, as the engine's binary interface gives them.
constexpr GUID iid_environment = {0xb96d755e, 0x0319, 0x4e92, {0xa2, 0x96, 0x23, 0x43, 0x6f, 0x46, 0xa1, 0xfc}};
constexpr GUID iid_controller = {0x4d00c0d1, 0x9434, 0x4eb6, {0x80, 0x78, 0x86, 0x97, 0xa5, 0x60, 0x33, 0x4f}};
constexpr GUID iid_webview = {0x76eceacb, 0x0462, 0x4d94, {0xac, 0x83, 0x42, 0x3a, 0x67, 0x93, 0x77, 0x5e}};
constexpr GUID iid_settings = {0xe562e4f0, 0xd7fa, 0x43ac, {0x8d, 0x71, 0xc0, 0x51, 0x50, 0x49, 0x9f, 0x00}};
constexpr GUID iid_message_args = {0x0f99a40c, 0xe962, 0x4207, {0x9e, 0x92, 0xe3, 0xd5, 0x42, 0xef, 0xf8, 0x49}};
constexpr GUID iid_resource_args = {0x453e667f, 0x12c7, 0x49d4, {0xbe, 0x6d, 0xdd, 0xbe, 0x79, 0x56, 0xf5, 0x7a}};
constexpr GUID iid_request = {0x97055cd4, 0x512c, 0x4264, {0x8b, 0x5f, 0xe3, 0xf4, 0x46, 0xce, 0xa6, 0xa5}};
constexpr GUID iid_response = {0xaafcc94f, 0xfa27, 0x48fd, {0x97, 0xdf, 0x83, 0x0e, 0xf7, 0x5a, 0xae, 0xc9}};
constexpr GUID iid_deferral = {0xc10e7f7b, 0xb585, 0x46f0, {0xa6, 0x23, 0x8b, 0xef, 0xbf, 0x3e, 0x4e, 0xe0}};

// ---- the engine's state: one view at a time ---------------------------------------------------------

struct Engine {
    // One handler of each kind; registering again replaces the old one and releases it.
    void* message_handler = nullptr;
    void* resource_handler = nullptr;
    // The URI patterns the program asked to see, in order; none is ever removed.
    std::vector<std::wstring> filters;
    // Counts every script added and gives each one its index.
    int scripts = 0;
    // Only the first navigation starts the page.
    bool navigated = false;
    // Set by the controller's close; a closed engine plays no further steps.
    bool closed = false;
};
Engine& engine() {
    static Engine state;
    return state;
}

bool matches(const wchar_t* pattern, const wchar_t* text) {
    if (*pattern == L'\0') {
        return *text == L'\0';
    }
    if (*pattern == L'*') {
        return matches(pattern + 1, text) || (*text != L'\0' && matches(pattern, text + 1));
    }
    return *text != L'\0' && (*pattern == L'?' || *pattern == *text) && matches(pattern + 1, text + 1);
}

// ---- settings ---------------------------------------------------------------------------------------

struct NoData {};
using SettingsObject = Object<NoData>;

// Setting i has its getter in slot 3 + 2i and its setter in slot 4 + 2i; AreDevToolsEnabled, index
// 4, takes slots 11 and 12.
const char* const setting_names[] = {"IsScriptEnabled", "IsWebMessageEnabled", "AreDefaultScriptDialogsEnabled",
                                     "IsStatusBarEnabled", "AreDevToolsEnabled", "AreDefaultContextMenusEnabled",
                                     "AreHostObjectsAllowed", "IsZoomControlEnabled", "IsBuiltInErrorPageEnabled"};

// Every setting reads as enabled.
template <int Index> HRESULT STDMETHODCALLTYPE get_setting(SettingsObject*, BOOL* value) {
    if (value == nullptr) {
        return E_POINTER;
    }
    *value = TRUE;
    return S_OK;
}
// Each write is recorded with the setting's name and the value written.
template <int Index> HRESULT STDMETHODCALLTYPE put_setting(SettingsObject*, BOOL value) {
    record(event("setting") + ",\"name\":" + json(setting_names[Index]) + ",\"value\":" + (value ? "true" : "false"));
    return S_OK;
}

const Slot* settings_table() {
    // Three IUnknown slots plus two for each of the nine settings: 21.
    static Table<NoData, 21> table = [] {
        Table<NoData, 21> t;
        t.set(3, &get_setting<0>), t.set(4, &put_setting<0>);
        t.set(5, &get_setting<1>), t.set(6, &put_setting<1>);
        t.set(7, &get_setting<2>), t.set(8, &put_setting<2>);
        t.set(9, &get_setting<3>), t.set(10, &put_setting<3>);
        t.set(11, &get_setting<4>), t.set(12, &put_setting<4>);
        t.set(13, &get_setting<5>), t.set(14, &put_setting<5>);
        t.set(15, &get_setting<6>), t.set(16, &put_setting<6>);
        t.set(17, &get_setting<7>), t.set(18, &put_setting<7>);
        t.set(19, &get_setting<8>), t.set(20, &put_setting<8>);
        return t;
    }();
    return table.slots.data();
}

// ---- web messages -----------------------------------------------------------------------------------

struct Message {
    std::wstring source;
    std::wstring text;
    // True for a `post` step, false for `post-json`.
    bool is_string = true;
};
using MessageObject = Object<Message>;

HRESULT STDMETHODCALLTYPE message_source(MessageObject* self, LPWSTR* out) {
    *out = task_string(self->data.source);
    return S_OK;
}
// A string message comes back as that string encoded as JSON, so hi comes back as "hi" in quotes;
// a JSON message comes back as its text, unchanged.
HRESULT STDMETHODCALLTYPE message_json(MessageObject* self, LPWSTR* out) {
    *out = task_string(self->data.is_string ? utf16(json(utf8(self->data.text.c_str()))) : self->data.text);
    return S_OK;
}
HRESULT STDMETHODCALLTYPE message_string(MessageObject* self, LPWSTR* out) {
    // Only a string message has a string; a JSON message gives null and E_INVALIDARG.
    if (!self->data.is_string) {
        *out = nullptr;
        return E_INVALIDARG;
    }
    *out = task_string(self->data.text);
    return S_OK;
}

const Slot* message_table() {
    static Table<Message, 6> table = [] {
        Table<Message, 6> t;
        t.set(3, &message_source);
        t.set(4, &message_json);
        t.set(5, &message_string);
        return t;
    }();
    return table.slots.data();
}

// ---- resource requests ------------------------------------------------------------------------------

struct Response {
    // Holds the reference taken by `environment_create_response`, given back when the response
    // goes.
    IStream* content = nullptr;
    int status = 0;
    std::wstring reason;
    std::wstring headers;
};
using ResponseObject = Object<Response>;

// The responses own their content streams.
template <> ULONG STDMETHODCALLTYPE release<Response>(Object<Response>* self) {
    const ULONG left = --self->references;
    if (left == 0) {
        // `Table<Response, 10>` places this specialization in slot 2, so the stream is released
        // only when the response's last reference goes.
        if (self->data.content != nullptr) {
            self->data.content->Release();
        }
        delete self;
    }
    return left;
}

const Slot* response_table() {
    // Only the IUnknown slots are served; a call to any other response method is recorded.
    static Table<Response, 10> table;
    return table.slots.data();
}

struct Request {
    std::wstring uri;
};
using RequestObject = Object<Request>;

HRESULT STDMETHODCALLTYPE request_uri(RequestObject* self, LPWSTR* out) {
    *out = task_string(self->data.uri);
    return S_OK;
}
HRESULT STDMETHODCALLTYPE request_method(RequestObject*, LPWSTR* out) {
    *out = task_string(L"GET");
    return S_OK;
}

const Slot* request_table() {
    // Only the URI (slot 3) and the method (slot 5) are served; the method is always GET.
    static Table<Request, 10> table = [] {
        Table<Request, 10> t;
        t.set(3, &request_uri);
        t.set(5, &request_method);
        return t;
    }();
    return table.slots.data();
}

struct ResourceArgs {
    // The URI as the page step gave it.
    std::wstring uri;
    ResponseObject* response = nullptr;
    // Deferrals handed out and completions received; with no deferral handed out, `play_page`
    // records the response when the handler returns.
    int deferrals = 0;
    int completed = 0;
};
using ResourceArgsObject = Object<ResourceArgs>;

std::string read_stream(IStream* stream) {
    std::string body;
    if (stream == nullptr) {
        return body;
    }
    LARGE_INTEGER start{};
    // Reads from the start whatever the stream's position, since the program may leave it at the
    // end after writing; a failed read or a zero-byte read ends the body.
    stream->Seek(start, STREAM_SEEK_SET, nullptr);
    char chunk[4096];
    ULONG got = 0;
    while (SUCCEEDED(stream->Read(chunk, sizeof chunk, &got)) && got > 0) {
        body.append(chunk, got);
    }
    return body;
}

void record_response(const ResourceArgs& args) {
    // A request the handler left with no response is recorded as such.
    if (args.response == nullptr) {
        record(event("no-response") + ",\"uri\":" + json(utf8(args.uri.c_str())));
        return;
    }
    const Response& r = args.response->data;
    record(event("response") + ",\"uri\":" + json(utf8(args.uri.c_str())) + ",\"status\":" + std::to_string(r.status) +
           ",\"reason\":" + json(utf8(r.reason.c_str())) + ",\"headers\":" + json(utf8(r.headers.c_str())) +
           ",\"body\":" + json(read_stream(r.content)));
}

// A new request object on each call, with its reference passed to the caller.
HRESULT STDMETHODCALLTYPE args_request(ResourceArgsObject* self, void** out) {
    *out = make(request_table(), iid_request, Request{self->data.uri});
    return S_OK;
}
HRESULT STDMETHODCALLTYPE args_get_response(ResourceArgsObject* self, void** out) {
    *out = self->data.response;
    // The caller gets a reference of its own, or null when no response is set.
    if (self->data.response != nullptr) {
        ++self->data.response->references;
    }
    return S_OK;
}
HRESULT STDMETHODCALLTYPE args_put_response(ResourceArgsObject* self, ResponseObject* response) {
    // The new response gains its reference before the old one is released, so setting the same
    // response again does not free it.
    if (response != nullptr) {
        ++response->references;
    }
    release_unknown(std::exchange(self->data.response, response));
    return S_OK;
}

struct Deferral {
    // Holds a reference to the arguments, taken in `args_deferral`, so they outlive the handler's
    // return for as long as the deferral lives.
    ResourceArgsObject* args;
};
using DeferralObject = Object<Deferral>;

HRESULT STDMETHODCALLTYPE deferral_complete(DeferralObject* self) {
    ResourceArgs& args = self->data.args->data;
    // Each completion records the response as it stands at that moment; more completions than
    // deferrals handed out are recorded and refused.
    ++args.completed;
    if (args.completed > args.deferrals) {
        record(event("deferral-completed-twice"));
        return E_FAIL;
    }
    record_response(args);
    return S_OK;
}
ULONG STDMETHODCALLTYPE deferral_release(DeferralObject* self) {
    const ULONG left = --self->references;
    if (left == 0) {
        // The deferral's last reference gives back the one it held on the arguments.
        release_unknown(self->data.args);
        delete self;
    }
    return left;
}
const Slot* deferral_table() {
    static Table<Deferral, 4> table = [] {
        Table<Deferral, 4> t;
        t.set(2, &deferral_release);
        t.set(3, &deferral_complete);
        return t;
    }();
    return table.slots.data();
}

HRESULT STDMETHODCALLTYPE args_deferral(ResourceArgsObject* self, void** out) {
    // The reference added here belongs to the deferral; the count tells `play_page` to leave the
    // recording to the completion.
    ++self->references;
    ++self->data.deferrals;
    *out = make(deferral_table(), iid_deferral, Deferral{self});
    return S_OK;
}
HRESULT STDMETHODCALLTYPE args_context(ResourceArgsObject*, std::int32_t* out) {
    *out = 1; // a document
    return S_OK;
}
ULONG STDMETHODCALLTYPE args_release(ResourceArgsObject* self) {
    const ULONG left = --self->references;
    if (left == 0) {
        // Releasing the arguments drops the response they held; release_unknown passes over a null
        // one.
        release_unknown(self->data.response);
        delete self;
    }
    return left;
}

const Slot* resource_args_table() {
    static Table<ResourceArgs, 8> table = [] {
        Table<ResourceArgs, 8> t;
        t.set(2, &args_release);
        t.set(3, &args_request);
        t.set(4, &args_get_response);
        t.set(5, &args_put_response);
        t.set(6, &args_deferral);
        t.set(7, &args_context);
        return t;
    }();
    return table.slots.data();
}

// ---- the view -----------------------------------------------------------------------------------

using ViewObject = Object<NoData>;
// Declared ahead: `play_page` passes the view as the sender of what it plays.
ViewObject* the_view();

// Plays one step, then queues the next through `later`, so the program's own queued work, and any
// replies it sends, run between steps. The page ends after its last step, or once the controller
// is closed.
void play_page(std::size_t next) {
    const auto& page = scenario().page;
    if (next >= page.size() || engine().closed) {
        return;
    }
    const Step& step = page[next];
    if (step.command == "post" || step.command == "post-json") {
        if (engine().message_handler != nullptr) {
            // Each message gets fresh arguments, released once the handler returns; a handler that
            // keeps them must add its own reference.
            auto* args = make(message_table(), iid_message_args,
                              Message{utf16(step.first), utf16(step.rest), step.command == "post"});
            invoke(engine().message_handler, static_cast<void*>(the_view()), static_cast<void*>(args));
            release_unknown(args);
        } else {
            record(event("message-unheard"));
        }
    } else if (step.command == "request") {
        const std::wstring uri = utf16(step.first);
        bool filtered = false;
        for (const auto& filter : engine().filters) {
            // A request reaches the handler if any registered pattern matches it. Otherwise, or
            // with no handler, it is recorded as unfiltered and nothing is asked of the program.
            filtered = filtered || matches(filter.c_str(), uri.c_str());
        }
        if (!filtered || engine().resource_handler == nullptr) {
            record(event("unfiltered") + ",\"uri\":" + json(step.first));
        } else {
            auto* args = make(resource_args_table(), iid_resource_args, ResourceArgs{uri});
            invoke(engine().resource_handler, static_cast<void*>(the_view()), static_cast<void*>(args));
            // Without a deferral, the answer must already be in place when the handler returns;
            // with one, `deferral_complete` records it instead.
            if (args->data.deferrals == 0) {
                record_response(args->data);
            }
            release_unknown(args);
        }
    } else if (step.command == "quit") {
        record(event("quit"));
        // Ends the program's message loop with code 0; the next step is still queued.
        PostQuitMessage(0);
    }
    later([next] { play_page(next + 1); });
}

// Each call makes new settings, with their reference passed to the caller.
HRESULT STDMETHODCALLTYPE view_settings(ViewObject*, void** out) {
    *out = make(settings_table(), iid_settings, NoData{});
    return S_OK;
}
HRESULT STDMETHODCALLTYPE view_navigate(ViewObject*, LPCWSTR uri) {
    record(event("navigate") + ",\"uri\":" + json(utf8(uri)));
    // Every navigation is recorded; only the first starts the page, on a later turn of the message
    // loop.
    if (!engine().navigated) {
        engine().navigated = true;
        later([] { play_page(0); });
    }
    return S_OK;
}
HRESULT STDMETHODCALLTYPE view_add_script(ViewObject*, LPCWSTR script, void* handler) {
    // Indices count from 0 across the process, one per call, whatever the outcome. The handler is
    // kept alive until the queued task reports the scenario's script result. It gets an identifier
    // "script-0", "script-1" and so on only when that result succeeds, and null otherwise.
    const int index = engine().scripts++;
    record(event("script") + ",\"index\":" + std::to_string(index) + ",\"text\":" + json(utf8(script)));
    add_ref_unknown(handler);
    later([handler, index] {
        const HRESULT result = scenario().fail_script;
        if (SUCCEEDED(result)) {
            record(event("script-ready") + ",\"index\":" + std::to_string(index));
        }
        const std::wstring id = L"script-" + std::to_wstring(index);
        invoke(handler, result, SUCCEEDED(result) ? id.c_str() : static_cast<LPCWSTR>(nullptr));
        release_unknown(handler);
    });
    return S_OK;
}
HRESULT STDMETHODCALLTYPE view_post_json(ViewObject*, LPCWSTR text) {
    // What the program sends to the page is only recorded.
    record(event("posted-json") + ",\"text\":" + json(utf8(text)));
    return S_OK;
}
HRESULT STDMETHODCALLTYPE view_post_string(ViewObject*, LPCWSTR text) {
    record(event("posted") + ",\"text\":" + json(utf8(text)));
    return S_OK;
}
HRESULT STDMETHODCALLTYPE view_add_message_handler(ViewObject*, void* handler, std::int64_t* token) {
    add_ref_unknown(handler);
    // The new handler gains its reference before the old one is released; the token is always 1
    // for web messages and 2 for resource requests.
    release_unknown(std::exchange(engine().message_handler, handler));
    *token = 1;
    record(event("listen") + ",\"to\":\"web-messages\"");
    return S_OK;
}
HRESULT STDMETHODCALLTYPE view_add_resource_handler(ViewObject*, void* handler, std::int64_t* token) {
    add_ref_unknown(handler);
    release_unknown(std::exchange(engine().resource_handler, handler));
    *token = 2;
    record(event("listen") + ",\"to\":\"resource-requests\"");
    return S_OK;
}
HRESULT STDMETHODCALLTYPE view_add_filter(ViewObject*, LPCWSTR uri, std::int32_t context) {
    // Patterns are kept in order and never removed; the resource context is recorded as its
    // number.
    engine().filters.emplace_back(uri);
    record(event("filter") + ",\"uri\":" + json(utf8(uri)) + ",\"context\":" + std::to_string(context));
    return S_OK;
}

const Slot* view_table() {
    // Only the slots set here are served; a call through any other of the 61 is recorded by its
    // number.
    static Table<NoData, 61> table = [] {
        Table<NoData, 61> t;
        t.set(3, &view_settings);
        t.set(5, &view_navigate);
        t.set(27, &view_add_script);
        t.set(32, &view_post_json);
        t.set(33, &view_post_string);
        t.set(34, &view_add_message_handler);
        t.set(55, &view_add_resource_handler);
        t.set(57, &view_add_filter);
        return t;
    }();
    return table.slots.data();
}

ViewObject* the_view() {
    // One view for the process, made on first use and never freed; every controller hands out this
    // same view, hence one view at a time.
    static ViewObject* view = make(view_table(), iid_webview, NoData{});
    return view;
}

// ---- the controller --------------------------------------------------------------------------------

using ControllerObject = Object<NoData>;

HRESULT STDMETHODCALLTYPE controller_put_visible(ControllerObject*, BOOL visible) {
    record(event("visible") + ",\"value\":" + (visible ? "true" : "false"));
    return S_OK;
}
HRESULT STDMETHODCALLTYPE controller_put_bounds(ControllerObject*, RECT bounds) {
    record(event("bounds") + ",\"left\":" + std::to_string(bounds.left) + ",\"top\":" + std::to_string(bounds.top) +
           ",\"right\":" + std::to_string(bounds.right) + ",\"bottom\":" + std::to_string(bounds.bottom));
    return S_OK;
}
HRESULT STDMETHODCALLTYPE controller_close(ControllerObject*) {
    record(event("close"));
    // Closing stops the page and releases both handlers. Neither this flag nor `navigated` is
    // cleared, so a later controller in the same process plays no page.
    engine().closed = true;
    release_unknown(std::exchange(engine().message_handler, nullptr));
    release_unknown(std::exchange(engine().resource_handler, nullptr));
    return S_OK;
}
HRESULT STDMETHODCALLTYPE controller_view(ControllerObject*, void** out) {
    // The caller gets its own reference to the shared view.
    ++the_view()->references;
    *out = the_view();
    return S_OK;
}

const Slot* controller_table() {
    // Served: visibility (4), bounds (6), close (24) and the view (25); every other slot is
    // recorded.
    static Table<NoData, 26> table = [] {
        Table<NoData, 26> t;
        t.set(4, &controller_put_visible);
        t.set(6, &controller_put_bounds);
        t.set(24, &controller_close);
        t.set(25, &controller_view);
        return t;
    }();
    return table.slots.data();
}

// ---- the environment ------------------------------------------------------------------------------

using EnvironmentObject = Object<NoData>;

HRESULT STDMETHODCALLTYPE environment_create_controller(EnvironmentObject*, HWND parent, void* handler) {
    // Records whether the parent is a live window. The controller comes on a later turn of the
    // loop: made with one reference, handed to the handler, then released, so a handler that keeps
    // it must add its own. With a failing scenario result, the handler gets that result and null.
    record(event("controller") + ",\"parent_is_window\":" + (IsWindow(parent) ? "true" : "false"));
    add_ref_unknown(handler);
    later([handler] {
        const HRESULT result = scenario().fail_controller;
        void* controller = SUCCEEDED(result) ? make(controller_table(), iid_controller, NoData{}) : nullptr;
        invoke(handler, result, controller);
        release_unknown(controller);
        release_unknown(handler);
    });
    return S_OK;
}
HRESULT STDMETHODCALLTYPE environment_create_response(EnvironmentObject*, IStream* content, int status, LPCWSTR reason,
                                                      LPCWSTR headers, void** out) {
    // The response takes its own reference to the stream; a null reason or null headers become
    // empty text.
    if (content != nullptr) {
        content->AddRef();
    }
    *out = make(response_table(), iid_response,
                Response{content, status, reason != nullptr ? reason : L"", headers != nullptr ? headers : L""});
    return S_OK;
}

const Slot* environment_table() {
    static Table<NoData, 8> table = [] {
        Table<NoData, 8> t;
        t.set(3, &environment_create_controller);
        t.set(4, &environment_create_response);
        return t;
    }();
    return table.slots.data();
}

} // namespace

extern "C" {

__declspec(dllexport) HRESULT STDAPICALLTYPE GetAvailableCoreWebView2BrowserVersionString(PCWSTR folder,
                                                                                           LPWSTR* version) {
    // Every call is recorded, with a null folder as JSON null, before its arguments are checked.
    record(event("version") + ",\"browser_folder\":" + (folder != nullptr ? json(utf8(folder)) : "null"));
    if (version == nullptr) {
        return E_POINTER;
    }
    // With `runtime none`, the version is null and the call fails; otherwise the caller frees the
    // version string it gets.
    if (!scenario().runtime) {
        *version = nullptr;
        return static_cast<HRESULT>(0x80070002); // no runtime installed
    }
    *version = task_string(L"120.0.0.0 stand-in");
    return S_OK;
}

__declspec(dllexport) HRESULT STDAPICALLTYPE CreateCoreWebView2EnvironmentWithOptions(PCWSTR browser_folder,
                                                                                       PCWSTR user_data_folder,
                                                                                       void* options, void* handler) {
    // Recorded before the checks below, so refused calls appear in the record too.
    record(event("environment") + ",\"browser_folder\":" + (browser_folder != nullptr ? json(utf8(browser_folder)) : "null") +
           ",\"user_data_folder\":" + (user_data_folder != nullptr ? json(utf8(user_data_folder)) : "null") +
           ",\"options\":" + (options != nullptr ? "true" : "false"));
    // As the engine does: it runs in a single-threaded apartment only.
    APTTYPE type{};
    APTTYPEQUALIFIER qualifier{};
    // A failing apartment query is answered as COM not being initialized; any apartment but a
    // single-threaded one, main or not, is refused.
    if (FAILED(CoGetApartmentType(&type, &qualifier))) {
        return CO_E_NOTINITIALIZED;
    }
    if (type != APTTYPE_STA && type != APTTYPE_MAINSTA) {
        return RPC_E_CHANGED_MODE;
    }
    if (handler == nullptr) {
        return E_POINTER;
    }
    add_ref_unknown(handler);
    // As with the controller, the environment comes on a later turn of the loop with the
    // scenario's result, or as null when that result fails, and is released after the handler
    // returns.
    later([handler] {
        const HRESULT result = scenario().fail_environment;
        void* environment = SUCCEEDED(result) ? make(environment_table(), iid_environment, NoData{}) : nullptr;
        invoke(handler, result, environment);
        release_unknown(environment);
        release_unknown(handler);
    });
    return S_OK;
}

} // extern "C"
