#!/usr/bin/env bash
# Builds the libraries the Windows program needs from Debian's own source packages, with the
# project's mingw-w64 toolchain, into a cache outside the checkout:
#   qt6-base     Core, Gui, Widgets, PrintSupport, Test and the windows/offscreen platform plugins
#   libusb-1.0   the real USB library's libusb
#   sqlite3      the local commissioning history
#   openssl and postgresql-15   libpq with TLS, for the plant database
# Each library lands in a folder of its own named by a key of its source version, the compiler's
# version and the build steps written below, so that a change to any of them builds it afresh and
# anything else is taken from the cache in seconds. The source versions are those of the host's
# matching development packages (Qt's host tools must be the same version as Qt itself).
#
# The sources are fetched with apt-get under a private configuration (its own sources list, index
# and archive folders below the cache): the machine's apt sources are never changed.
#
# Environment: KD4410_WINDOWS_DEPS  the cache (default ${XDG_CACHE_HOME:-~/.cache}/kd4410-windows-deps)
#              KD4410_DEPS_JOBS     parallel jobs (default: the number of processors)
# At the end the cache's prefixes.cmake names every library's folder; the toolchain file
# (cmake/mingw-w64-x86_64.cmake) reads it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cache=${KD4410_WINDOWS_DEPS:-${XDG_CACHE_HOME:-$HOME/.cache}/kd4410-windows-deps}
jobs=${KD4410_DEPS_JOBS:-$(nproc)}
triple=x86_64-w64-mingw32
cc=$triple-gcc-posix
cxx=$triple-g++-posix
toolchain=$root/cmake/mingw-w64-x86_64.cmake
mkdir -p "$cache"
cache=$(cd "$cache" && pwd)

log() { echo "windows-deps: $*" >&2; }

# The source version of the host's binary package PACKAGE.
source_version() {
  dpkg-query -W -f='${source:Version}' "$1" 2>/dev/null || {
    log "the host package $1 is missing: run scripts/install-deps.sh windows"
    exit 1
  }
}

# --- Fetching sources under a private apt configuration -------------------------------------
apt_dir=$cache/apt
apt_options=()
apt_prepare() {
  [[ ${#apt_options[@]} -gt 0 ]] && return
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/archives/partial" "$apt_dir/parts"
  # The machine's Debian archives, as deb-src: one-line lists and deb822 files alike.
  {
    for list in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
      [[ -f $list ]] && sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$list"
    done
  } | grep -E 'debian' > "$apt_dir/sources.list" || true
  for sources in /etc/apt/sources.list.d/*.sources; do
    [[ -f $sources ]] || continue
    grep -q 'debian' "$sources" || continue
    sed 's/^Types:.*/Types: deb-src/' "$sources" > "$apt_dir/parts/$(basename "$sources")"
  done
  apt_options=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=$apt_dir/parts"
               -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir" -o "Dir::Cache::archives=$apt_dir/archives"
               -o "Debug::NoLocking=1" -o "APT::Sandbox::User=root")
  log "updating the private source index"
  apt-get "${apt_options[@]}" update -qq
}

# Unpacks the source package PACKAGE (version VERSION when the archive still has it, else the
# newest) into the folder DIR, with Debian's patches applied.
fetch_source() {
  local package=$1 version=$2 dir=$3 download=$cache/downloads/$1-${2//:/_}
  mkdir -p "$download"
  if ! compgen -G "$download/*.dsc" > /dev/null; then
    apt_prepare
    # The host's version, else the newest the archive still serves (a mirror's index can name a
    # version whose files it lacks).
    local candidate fetched=
    for candidate in "$version" $(apt-cache "${apt_options[@]}" showsrc "$package" 2>/dev/null |
                                  sed -n 's/^Version: //p' | sort -u -r -V); do
      rm -f "$download"/*
      if (cd "$download" && apt-get "${apt_options[@]}" source --download-only -qq "$package=$candidate" 2>/dev/null); then
        fetched=$candidate
        break
      fi
      log "$package $candidate cannot be fetched from the archive: trying another version"
    done
    [[ -n $fetched ]] || { log "no version of $package can be fetched"; exit 1; }
    [[ $fetched == "$version" ]] || log "$package: building $fetched, the host has $version"
  fi
  rm -rf "$dir"; mkdir -p "$(dirname "$dir")"
  dpkg-source --no-check -x "$(ls "$download"/*.dsc | head -n 1)" "$dir" > /dev/null
}

# --- The libraries -----------------------------------------------------------------------------
build_qt() {
  local src=$1 prefix=$2
  cmake -S "$src" -B "$src/build" -G Ninja -Wno-dev \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DKD4410_NO_DEPS=ON -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=ON \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DQT_QMAKE_TARGET_MKSPEC=win32-g++ \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
    -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF \
    -DFEATURE_opengl=OFF -DINPUT_opengl=no -DFEATURE_vulkan=OFF -DFEATURE_direct2d1_1=OFF \
    -DFEATURE_jpeg=OFF -DFEATURE_zstd=OFF -DFEATURE_icu=OFF -DFEATURE_glib=OFF \
    -DFEATURE_androiddeployqt=OFF -DFEATURE_qmake=OFF -DFEATURE_tabletevent=OFF \
    -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_pcre2=OFF \
    -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_freetype=OFF -DFEATURE_system_doubleconversion=OFF \
    -DFEATURE_system_jpeg=OFF > "$src/configure.log"
  cmake --build "$src/build" --parallel "$jobs" > "$src/build.log"
  cmake --install "$src/build" > /dev/null
}

build_libusb() {
  local src=$1 prefix=$2
  (cd "$src" && ./configure -q --host=$triple CC=$cc --prefix="$prefix" --disable-static --disable-examples-build \
     && make -s -j"$jobs" && make -s install) > "$src/build.log"
}

# The autoconf cross build stumbles over its own host tool, so the single-file amalgamation is
# made for the host and compiled with mingw-w64 into a DLL.
build_sqlite() {
  local src=$1 prefix=$2
  (cd "$src" && ./configure -q --disable-tcl && make -s sqlite3.c) > "$src/build.log"
  mkdir -p "$prefix/include" "$prefix/lib" "$prefix/bin"
  $cc -O2 -shared -o "$prefix/bin/sqlite3.dll" "$src/sqlite3.c" -Wl,--out-implib,"$prefix/lib/libsqlite3.dll.a" \
    -DSQLITE_THREADSAFE=1 -DSQLITE_ENABLE_COLUMN_METADATA -DSQLITE_ENABLE_FTS5 -DSQLITE_ENABLE_JSON1 \
    -DSQLITE_DEFAULT_FOREIGN_KEYS=0 '-DSQLITE_API=__declspec(dllexport)' -s
  cp "$src/sqlite3.h" "$src/sqlite3ext.h" "$prefix/include/"
}

build_openssl() {
  local src=$1 prefix=$2
  (cd "$src" && ./Configure mingw64 --cross-compile-prefix=$triple- --prefix="$prefix" --libdir=lib \
     shared no-tests no-engine no-module no-legacy no-dso \
     && make -s -j"$jobs" build_libs && make -s install_dev install_runtime_libs) > "$src/build.log" 2>&1
}

# libpq alone, against the OpenSSL above: the server is not built.
build_libpq() {
  local src=$1 prefix=$2 openssl=$3
  (cd "$src" && ./configure -q --host=$triple CC=$cc --prefix="$prefix" --with-ssl=openssl \
     --without-readline --without-zlib --without-icu --without-lz4 --without-zstd \
     CPPFLAGS="-I$openssl/include" LDFLAGS="-L$openssl/lib" \
     && make -s -C src/include && make -s -C src/common && make -s -C src/port \
     && make -s -C src/interfaces/libpq -j"$jobs" \
     && make -s -C src/include install && make -s -C src/interfaces/libpq install) > "$src/build.log" 2>&1
}

# --- Cache ---------------------------------------------------------------------------------------
compiler_version=$($cxx -dumpfullversion 2>/dev/null || echo none)

# key NAME VERSION EXTRA...: the folder name of a library built by the function build_NAME.
key() {
  local name=$1 version=$2; shift 2
  local sum
  sum=$({ echo "$version $compiler_version $*"; declare -f "build_$name"; } | sha256sum | cut -c1-16)
  echo "$name-$version-$sum" | tr ':~+' '___'
}

# ensure NAME SOURCE-PACKAGE VERSION KEY ARGS...: builds NAME into the cache unless it is there.
ensure() {
  local name=$1 package=$2 version=$3 folder=$4; shift 4
  local prefix=$cache/$folder
  if [[ -f $prefix/.complete ]]; then
    log "$name: cached ($folder)"
    return
  fi
  local work=$cache/work/$name start=$SECONDS
  log "$name: building $package $version"
  rm -rf "$prefix" "$work"
  mkdir -p "$cache/work"
  fetch_source "$package" "$version" "$work/src"
  if ! "build_$name" "$work/src" "$prefix" "$@"; then
    log "$name failed; the end of its logs:"
    tail -n 40 "$work"/src/*.log >&2 || true
    exit 1
  fi
  touch "$prefix/.complete"
  rm -rf "$work"
  log "$name: built in $((SECONDS - start)) s"
}

qt_version=$(source_version qt6-base-dev-tools)
usb_version=$(source_version libusb-1.0-0-dev)
sqlite_version=$(source_version libsqlite3-dev)
ssl_version=$(source_version libssl-dev)
pq_version=$(source_version libpq-dev)

qt=$(key qt "$qt_version")
usb=$(key libusb "$usb_version")
sqlite=$(key sqlite "$sqlite_version")
ssl=$(key openssl "$ssl_version")
pq=$(key libpq "$pq_version" "$ssl")

only=${1:-all}
[[ $only == all || $only == libusb ]] && ensure libusb libusb-1.0 "$usb_version" "$usb"
[[ $only == all || $only == sqlite ]] && ensure sqlite sqlite3 "$sqlite_version" "$sqlite"
[[ $only == all || $only == openssl || $only == libpq ]] && ensure openssl openssl "$ssl_version" "$ssl"
[[ $only == all || $only == libpq ]] && ensure libpq postgresql-15 "$pq_version" "$pq" "$cache/$ssl"
[[ $only == all || $only == qt ]] && ensure qt qt6-base "$qt_version" "$qt"
[[ $only == all ]] || exit 0

# What the toolchain file reads: every prefix, and the old folders gone.
{
  echo "# Written by scripts/windows-deps.sh"
  echo "set(KD4410_WINDOWS_DEPS_PREFIXES \"$cache/$qt;$cache/$usb;$cache/$sqlite;$cache/$ssl;$cache/$pq\")"
} > "$cache/prefixes.cmake"
for folder in "$cache"/*/; do
  folder=$(basename "$folder")
  case $folder in
    apt | downloads | work | "$qt" | "$usb" | "$sqlite" | "$ssl" | "$pq") ;;
    *) log "removing the outdated $folder"; rm -rf "${cache:?}/$folder" ;;
  esac
done
rm -rf "$cache/work"
