// Browser views on the engine: environment, controller, settings, start scripts, navigation.
#include "shell/windows/view.hpp"

#include "shell/windows/com.hpp"
#include "shell/windows/engine.hpp"
#include "shell/windows/profile.hpp"
#include "shell/windows/transport.hpp"
#include "shell/windows/web_message.hpp"
#include "shell/windows/webview2.hpp"

#include <optional>
#include <utility>
#include <vector>

namespace tressival::shell::windows_backend {
namespace {

using namespace webview2;

// What a view's creation needs while the engine works on it, and the engine's objects once made.
// The engine's callbacks hold it; closing the controller lets them go.
struct ViewState {
    // Borrowed from the caller of create_view; serve_transport's handlers read it through the same
    // pointer.
    const ViewEnvironment* environment = nullptr;
    HWND window = nullptr;
    std::string label;
    std::wstring start_url;
    bool scripts_enabled = true;
    bool devtools = false;
    bool zoom_keys = false;
    std::vector<std::wstring> scripts; // in the order the documents run them
    // Cleared by EngineView::close and moved out by fail, so it runs at most once and never for a
    // view closed on purpose.
    std::function<void(ShellError)> failed;
    // The last rectangle given to fit; while unset, the controller is sized to the window's client
    // area.
    std::optional<RECT> bounds;
    // Set by close, by fail and by a failed start in create_view; each asynchronous step checks it
    // first and stops.
    bool closed = false;

    // Filled as the engine's asynchronous steps finish, in this order: engine, controller, view;
    // close releases all three.
    ComPtr<ICoreWebView2Environment> engine;
    ComPtr<ICoreWebView2Controller> controller;
    ComPtr<ICoreWebView2> view;

    // Reports the first failure once; the view is of no use afterwards.
    void fail(std::string message) {
        // Any failure after the first, or after close, is ignored.
        if (closed) {
            return;
        }
        close();
        if (failed) {
            // The callback is moved out before it runs, leaving failed empty.
            auto report = std::move(failed);
            report(ShellError{std::move(message)});
        }
    }

    void close() {
        closed = true;
        // Closing the controller ends the engine's side of the view; the references are dropped
        // after it.
        if (controller) {
            controller->Close();
        }
        view.reset();
        controller.reset();
        engine.reset();
    }
};

using State = std::shared_ptr<ViewState>;

RECT client_area(HWND window) {
    // If GetClientRect fails the all-zero rectangle is returned.
    RECT area{0, 0, 0, 0};
    GetClientRect(window, &area);
    return area;
}

void navigate(const State& state) {
    if (HRESULT went = state->view->Navigate(state->start_url.c_str()); FAILED(went)) {
        state->fail("the browser view cannot load " + narrow(state->start_url) + ": " + describe_hresult(went));
    }
}

// Adds the scripts one after another, each once the engine has the one before in place, and loads
// the start location only when all are: no document of the view ever runs without them.
void add_scripts_from(const State& state, std::size_t next) {
    if (state->closed) {
        return;
    }
    // Example: with three scripts the completion handlers call this with next = 1, 2 and 3, and
    // the call with 3 navigates.
    if (next == state->scripts.size()) {
        navigate(state);
        return;
    }
    // The handler captures state, which keeps it alive while the engine holds the handler.
    auto added = make_callback<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>(
        [state, next](HRESULT result, LPCWSTR) -> HRESULT {
            if (FAILED(result)) {
                state->fail("the browser view refused a start script: " + describe_hresult(result));
                return S_OK;
            }
            add_scripts_from(state, next + 1);
            return S_OK;
        });
    if (HRESULT asked = state->view->AddScriptToExecuteOnDocumentCreated(state->scripts[next].c_str(), added.get());
        FAILED(asked)) {
        state->fail("the browser view refused a start script: " + describe_hresult(asked));
    }
}

// Every setter runs before any result is checked; the first failure in list order is returned, so
// a later setter may already have applied.
HRESULT apply_settings(ICoreWebView2* view, const ViewState& state) {
    ComPtr<ICoreWebView2Settings> settings;
    if (HRESULT got = view->get_Settings(settings.put()); FAILED(got) || !settings) {
        return FAILED(got) ? got : E_POINTER;
    }
    // Web messages carry the bridge; the rest follows the window's definition.
    const HRESULT results[] = {
        settings->put_IsWebMessageEnabled(TRUE),
        settings->put_IsScriptEnabled(state.scripts_enabled ? TRUE : FALSE),
        settings->put_AreDevToolsEnabled(state.devtools ? TRUE : FALSE),
        settings->put_IsZoomControlEnabled(state.zoom_keys ? TRUE : FALSE),
    };
    for (HRESULT result : results) {
        if (FAILED(result)) {
            return result;
        }
    }
    return S_OK;
}

void controller_created(const State& state, HRESULT result, ICoreWebView2Controller* made) {
    // A controller that arrives after the view was closed is closed at once instead of kept.
    if (state->closed) {
        if (made != nullptr) {
            made->Close();
        }
        return;
    }
    if (FAILED(result) || made == nullptr) {
        state->fail("the browser engine cannot create a view: " +
                    describe_hresult(FAILED(result) ? result : E_POINTER));
        return;
    }
    // Stored before anything else is checked, so each failure below closes the controller through
    // fail.
    state->controller = ComPtr<ICoreWebView2Controller>::share(made);
    if (HRESULT got = made->get_CoreWebView2(state->view.put()); FAILED(got) || !state->view) {
        state->fail("the browser engine made a controller without a view: " +
                    describe_hresult(FAILED(got) ? got : E_POINTER));
        return;
    }
    if (HRESULT set = apply_settings(state->view.get(), *state); FAILED(set)) {
        state->fail("the browser view refused its settings: " + describe_hresult(set));
        return;
    }
    if (HRESULT served = serve_transport(state->view.get(), state->engine.get(), state->label, *state->environment);
        FAILED(served)) {
        state->fail("the browser view cannot carry the shell's requests: " + describe_hresult(served));
        return;
    }
    // A fit that came before the controller existed is applied here.
    made->put_Bounds(state->bounds.value_or(client_area(state->window)));
    made->put_IsVisible(TRUE);
    // Scripts go in only once settings and the transport are in place, and navigation waits for
    // the last script.
    add_scripts_from(state, 0);
}

void environment_created(const State& state, HRESULT result, ICoreWebView2Environment* made) {
    if (state->closed) {
        return;
    }
    if (FAILED(result) || made == nullptr) {
        state->fail("the browser engine cannot start: " + describe_hresult(FAILED(result) ? result : E_POINTER));
        return;
    }
    // The environment is kept in the state, as serve_transport is handed it for the view's
    // responses.
    state->engine = ComPtr<ICoreWebView2Environment>::share(made);
    auto created = make_callback<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
        [state](HRESULT done, ICoreWebView2Controller* controller) -> HRESULT {
            controller_created(state, done, controller);
            return S_OK;
        });
    if (HRESULT asked = made->CreateCoreWebView2Controller(state->window, created.get()); FAILED(asked)) {
        state->fail("the browser engine cannot create a view: " + describe_hresult(asked));
    }
}

// Shares the state with the engine's pending callbacks, so the state lives until both have let it
// go; closing the view does not wait for them.
class EngineView final : public View {
  public:
    explicit EngineView(State state) : state_(std::move(state)) {}
    EngineView(const EngineView&) = delete;
    EngineView& operator=(const EngineView&) = delete;
    // Destroying the view closes it, and so never reports a failure.
    ~EngineView() override { close(); }

    void fit(RECT client) override {
        state_->bounds = client;
        if (state_->controller) {
            state_->controller->put_Bounds(client);
        }
    }

    void close() override {
        state_->failed = nullptr;
        state_->close();
    }

  private:
    State state_;
};

} // namespace

// Starts the engine's work and returns the view at once; creation finishes in later callbacks, and
// failures from then on reach failed instead of the result.
Result<std::unique_ptr<View>, ShellError> create_view(Engine& engine, HWND window, const WindowSpec& spec,
                                                      const ViewEnvironment& environment,
                                                      std::function<void(ShellError)> failed) {
    // The engine's objects live in a single-threaded apartment on the loop's thread.
    if (HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); FAILED(com)) {
        // Reached only for a failing code: S_FALSE from a repeat call on the same thread passes,
        // while a thread already in a multi-threaded apartment ends up here.
        return unexpected(ShellError{"the browser engine needs a single-threaded apartment: " +
                                     describe_hresult(com)});
    }
    // The profile folder is made before anything asynchronous starts, so a bad identifier or
    // folder fails synchronously.
    auto folder = prepare_profile_folder(environment.profile_identifier,
                                         spec.data_directory ? &*spec.data_directory : nullptr);
    if (!folder) {
        return unexpected(ShellError{std::move(folder.error())});
    }
    auto state = std::make_shared<ViewState>();
    state->environment = &environment;
    state->window = window;
    state->label = spec.label;
    state->start_url = widen(spec.start_url);
    state->scripts_enabled = !spec.javascript_disabled;
    state->devtools = spec.devtools.value_or(false);
    state->zoom_keys = spec.zoom_hotkeys_enabled;
    state->failed = std::move(failed);
    // The page transport script comes first, then the bridge script when there is one, then the
    // start scripts in order.
    state->scripts.push_back(widen(page_transport_script()));
    // The engine offers no script world of the shell's own here: the bridge's half with the key runs
    // in the page's world, after the transport it takes and before any page script.
    if (!environment.bridge_script.empty()) {
        state->scripts.push_back(widen(environment.bridge_script));
    }
    for (const std::string& script : environment.start_scripts) {
        state->scripts.push_back(widen(script));
    }
    auto created = make_callback<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
        [state](HRESULT result, ICoreWebView2Environment* made) -> HRESULT {
            environment_created(state, result, made);
            return S_OK;
        });
    // Marking the state closed makes any completion that still arrives do nothing.
    if (HRESULT asked = engine.loader().create_environment(folder->wstring(), created.get()); FAILED(asked)) {
        state->closed = true;
        return unexpected(ShellError{"the browser engine cannot start: " + describe_hresult(asked)});
    }
    return std::unique_ptr<View>(std::make_unique<EngineView>(std::move(state)));
}

} // namespace tressival::shell::windows_backend
