# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The Korrivel developers
#
# cmake -DFOLDERS="a;b" -P no_display_server_calls.cmake: fails, naming each line, when a C++
# file under one of FOLDERS includes an Xlib, xcb or Wayland client header or reads or changes
# the environment. The widgets and the windows leave both to src/desktop/ (and the core's
# platform/): an environment changed there is inherited by every editor the alert starts.
if(NOT FOLDERS)
    message(FATAL_ERROR "FOLDERS names no folder")
endif()
set(header_rule "^[ \t]*#[ \t]*include[ \t]*[<\"](X11/|xcb/|wayland-client|wayland-cursor|wayland-egl)")
set(call_rule "(^|[^A-Za-z0-9_])(q?(set|put|unset|get)env|secure_getenv|qEnvironmentVariable[A-Za-z]*)[ \t]*\\(")
set(findings 0)
foreach(folder IN LISTS FOLDERS)
    if(NOT IS_DIRECTORY "${folder}")
        message(FATAL_ERROR "no folder ${folder}")
    endif()
    file(GLOB_RECURSE files "${folder}/*.cpp" "${folder}/*.h")
    foreach(file IN LISTS files)
        file(STRINGS "${file}" lines REGEX "include|env|Environment")
        foreach(line IN LISTS lines)
            string(REGEX REPLACE "//.*$" "" code "${line}")
            if(code MATCHES "${header_rule}" OR code MATCHES "${call_rule}")
                message("${file}: ${line}")
                math(EXPR findings "${findings} + 1")
            endif()
        endforeach()
    endforeach()
endforeach()
if(findings GREATER 0)
    message(FATAL_ERROR "${findings} display-server or environment call(s) outside src/desktop/")
endif()
