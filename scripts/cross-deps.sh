#!/usr/bin/env bash
# Fills the prefix of libraries that the Windows cross build links, outside the repository:
#   - Brotli, built with mingw-w64 from Debian's source package of the host's own version (the
#     upstream tarball, checked against its SHA-256 below);
#   - GoogleTest, built from Debian's googletest sources in /usr/src/googletest;
#   - nlohmann-json and tl-expected, header-only, copied with their CMake package files from the
#     host's Debian packages.
# The prefix is ${TRESSIVAL_MINGW_PREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/tressival/mingw-w64-x86_64}, the same
# folder the toolchain file (cmake/toolchains/mingw-w64-x86_64.cmake) looks in. It is rebuilt only when
# the recipe below changes; several builds may run this at once (a lock keeps them apart).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
toolchain="$root/cmake/toolchains/mingw-w64-x86_64.cmake"
cache="${XDG_CACHE_HOME:-$HOME/.cache}/tressival"
prefix="${TRESSIVAL_MINGW_PREFIX:-$cache/mingw-w64-x86_64}"

brotli_version=1.0.9-2
brotli_tarball=brotli_1.0.9.orig.tar.gz
brotli_sha256=f9e8d81d0405ba66d181529af42a3354f838c939095ff99930da6aa9cdf6fe46
googletest_version="$(dpkg-query -W -f='${Version}' googletest)"
recipe="recipe 1; brotli $brotli_version $brotli_sha256; googletest $googletest_version; \
nlohmann-json $(dpkg-query -W -f='${Version}' nlohmann-json3-dev); tl-expected $(dpkg-query -W -f='${Version}' libexpected-dev); \
mingw $(dpkg-query -W -f='${Version}' g++-mingw-w64-x86-64-posix)"

stamp="$prefix/.recipe"
if [[ -f "$stamp" && "$(cat "$stamp")" == "$recipe" ]]; then
  exit 0
fi

mkdir -p "$cache" "$(dirname "$prefix")"
exec 9>"$prefix.lock"
flock 9
# Another run may have finished the prefix while this one waited for the lock.
if [[ -f "$stamp" && "$(cat "$stamp")" == "$recipe" ]]; then
  exit 0
fi

work="$(mktemp -d "$cache/work.XXXXXX")"
trap 'rm -rf "$work"' EXIT
staged="$work/prefix"
jobs=$(($(nproc) < 4 ? $(nproc) : 4))
cross=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DTRESSIVAL_MINGW_PREFIX="$staged" -DCMAKE_BUILD_TYPE=Release)

# ---- Brotli: Debian's source package, fetched with a source list of our own so that the machine's
# apt configuration stays as it is. apt checks the tarball against Debian's signed index; the pinned
# checksum holds it to the exact source this recipe was made with.
sources="$cache/sources"
mkdir -p "$sources"
if [[ ! -f "$sources/$brotli_tarball" ]] || ! echo "$brotli_sha256  $sources/$brotli_tarball" | sha256sum -c --status; then
  apt_dir="$work/apt"
  mkdir -p "$apt_dir/parts" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
  cat >"$apt_dir/parts/debian-sources.sources" <<SOURCES
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
  apt_opts=(-q -o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$apt_dir/parts"
            -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache"
            -o APT::Sandbox::User=root)
  apt-get "${apt_opts[@]}" update >/dev/null
  (cd "$work" && apt-get "${apt_opts[@]}" source --download-only "brotli=$brotli_version" >/dev/null)
  echo "$brotli_sha256  $work/$brotli_tarball" | sha256sum -c --status || {
    echo "cross-deps: $brotli_tarball does not have the expected SHA-256" >&2
    exit 1
  }
  mv "$work/$brotli_tarball" "$sources/$brotli_tarball"
fi
mkdir -p "$work/brotli"
tar -xzf "$sources/$brotli_tarball" -C "$work/brotli" --strip-components=1
cmake -S "$work/brotli" -B "$work/brotli-build" "${cross[@]}" -DBROTLI_DISABLE_TESTS=ON >/dev/null
cmake --build "$work/brotli-build" -j "$jobs" --target brotlicommon-static brotlidec-static brotlienc-static >/dev/null
mkdir -p "$staged/include" "$staged/lib"
cp -a "$work/brotli/c/include/brotli" "$staged/include/"
cp "$work/brotli-build"/libbrotli{common,dec,enc}-static.a "$staged/lib/"
install -m 644 "$work/brotli/LICENSE" -D "$staged/share/doc/brotli/LICENSE"

# ---- GoogleTest, as Debian ships its sources.
cmake -S /usr/src/googletest -B "$work/googletest-build" "${cross[@]}" \
  -DCMAKE_INSTALL_PREFIX="$staged" -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON >/dev/null
cmake --build "$work/googletest-build" -j "$jobs" >/dev/null
cmake --install "$work/googletest-build" >/dev/null

# ---- Header-only libraries with their CMake package files, whose paths are relative to where they lie.
mkdir -p "$staged/share/cmake"
cp -a /usr/include/nlohmann /usr/include/tl "$staged/include/"
cp -a /usr/share/cmake/nlohmann_json /usr/share/cmake/tl-expected "$staged/share/cmake/"

echo "$recipe" >"$staged/.recipe"
rm -rf "$prefix"
mv "$staged" "$prefix"
echo "cross-deps: made $prefix"
