// Kept apart so that only callers of the compiled-in form need a build's settings linked in.
#include "context/config/build_settings.hpp"
#include "context/config/compiled_config.hpp"

namespace tressival {

Result<ApplicationConfig, UrlError> build_application_config() {
    return build_application_config(build_settings::start_page, build_settings::application_identifier);
}

} // namespace tressival
