# Lua 5.1.5 from Debian's source package, built as a static library with
# single-precision numbers: the settings files shared with the game are read
# with float numbers, and the double-precision system liblua5.1 would give
# different values.

if(DEFINED ENV{ZARN_CACHE_DIR})
    set(_zarn_cache_default "$ENV{ZARN_CACHE_DIR}")
else()
    set(_zarn_cache_default "$ENV{HOME}/.cache/zarn")
endif()
set(ZARN_CACHE_DIR "${_zarn_cache_default}" CACHE PATH "Downloads kept outside the source tree")
set(_lua_cache "${ZARN_CACHE_DIR}/lua5.1")
file(GLOB _lua_tarball "${_lua_cache}/lua5.1_5.1.5.orig.tar.*")
if(NOT _lua_tarball)
    execute_process(
        COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/fetch-lua-source.sh "${_lua_cache}"
        RESULT_VARIABLE _lua_fetch_result)
    if(_lua_fetch_result)
        message(FATAL_ERROR "Lua 5.1.5 source is missing; run scripts/setup.sh and configure again.")
    endif()
    file(GLOB _lua_tarball "${_lua_cache}/lua5.1_5.1.5.orig.tar.*")
endif()

set(_lua_root "${CMAKE_BINARY_DIR}/_deps/lua-5.1.5")
if(NOT EXISTS "${_lua_root}/src/luaconf.h.orig")
    file(ARCHIVE_EXTRACT INPUT "${_lua_tarball}" DESTINATION "${CMAKE_BINARY_DIR}/_deps")
    file(RENAME "${_lua_root}/src/luaconf.h" "${_lua_root}/src/luaconf.h.orig")
endif()

# Each edit must apply exactly, or the build stops: a silently unpatched
# luaconf.h would give double numbers.
file(READ "${_lua_root}/src/luaconf.h.orig" _luaconf)
function(_lua_edit from to)
    string(FIND "${_luaconf}" "${from}" _at)
    if(_at EQUAL -1)
        message(FATAL_ERROR "luaconf.h does not contain the expected line: ${from}")
    endif()
    string(REPLACE "${from}" "${to}" _luaconf "${_luaconf}")
    set(_luaconf "${_luaconf}" PARENT_SCOPE)
endfunction()
_lua_edit("#define LUA_NUMBER_DOUBLE\n" "")
_lua_edit("#define LUA_NUMBER\tdouble" "#define LUA_NUMBER\tfloat")
_lua_edit("#define LUA_NUMBER_SCAN\t\t\"%lf\"" "#define LUA_NUMBER_SCAN\t\t\"%f\"")
_lua_edit("sprintf((s), LUA_NUMBER_FMT, (n))" "sprintf((s), LUA_NUMBER_FMT, (double)(n))")
_lua_edit("#define lua_str2number(s,p)\tstrtod((s), (p))" "#define lua_str2number(s,p)\t((lua_Number)strtod((s), (p)))")
# Out-of-range floats make a plain cast undefined; give them the value x86
# produces anyway, so table keys like 8e9 behave the same everywhere.
_lua_edit("#define lua_number2int(i,d)\t((i)=(int)(d))"
          "#define lua_number2int(i,d)\t((i)=((d) >= -2147483648.0f && (d) < 2147483648.0f) ? (int)(d) : (-2147483647 - 1))")
_lua_edit("#define lua_number2integer(i,d)\t((i)=(lua_Integer)(d))"
          "#define lua_number2integer(i,d)\t((i)=((d) >= -9.2233720e18f && (d) < 9.2233720e18f) ? (lua_Integer)(d) : ((d) >= 0 ? (lua_Integer)0x7fffffffffffffffLL : (lua_Integer)(-0x7fffffffffffffffLL - 1)))")
file(WRITE "${CMAKE_BINARY_DIR}/_deps/luaconf.h.new" "${_luaconf}")
configure_file("${CMAKE_BINARY_DIR}/_deps/luaconf.h.new" "${_lua_root}/src/luaconf.h" COPYONLY)

set(_lua_sources
    lapi.c lcode.c ldebug.c ldo.c ldump.c lfunc.c lgc.c llex.c lmem.c lobject.c lopcodes.c
    lparser.c lstate.c lstring.c ltable.c ltm.c lundump.c lvm.c lzio.c
    lauxlib.c lbaselib.c liolib.c lmathlib.c ltablib.c lstrlib.c)
list(TRANSFORM _lua_sources PREPEND "${_lua_root}/src/")
add_library(lua51 STATIC ${_lua_sources})
# Lua's POSIX extras (mkstemp for tmpfile names, popen) exist only on Unix.
if(UNIX)
    target_compile_definitions(lua51 PRIVATE LUA_USE_POSIX)
endif()
target_compile_options(lua51 PRIVATE -w)
target_include_directories(lua51 SYSTEM PUBLIC "${_lua_root}/src")
target_link_libraries(lua51 PUBLIC m)
