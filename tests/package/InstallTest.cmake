# cmake -DBUILD=… -DSTAGE=… -DWITH_SHELL=ON|OFF -P InstallTest.cmake: installs the build into
# STAGE under the prefix /usr and checks what a distribution's package would hold.
file(REMOVE_RECURSE ${STAGE})
set(ENV{DESTDIR} ${STAGE})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix /usr
    RESULT_VARIABLE result OUTPUT_QUIET)
if(result)
    message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
set(root ${STAGE}/usr)

set(expected bin/velctl share/man/man1/velctl.1 share/bash-completion/completions/velctl)
if(WITH_SHELL)
    list(APPEND expected bin/vel libexec/velctl/velctl-print libexec/velctl/velctl-dde
        share/man/man1/vel.1 share/applications/vel.desktop share/mime/packages/vel.xml
        share/metainfo/org.kestrel.Vel.metainfo.xml share/dbus-1/services/org.kestrel.Vel.service
        share/icons/hicolor/48x48/apps/vel.png share/icons/hicolor/256x256/apps/vel.png
        share/icons/hicolor/scalable/apps/vel.svg)
endif()
foreach(file ${expected})
    if(NOT EXISTS ${root}/${file})
        message(FATAL_ERROR "not installed: /usr/${file}")
    endif()
endforeach()

function(check what)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out
        ERROR_VARIABLE out)
    if(result)
        message(FATAL_ERROR "${what} failed (${result}):\n${out}")
    endif()
    set(output "${out}" PARENT_SCOPE)
endfunction()

foreach(page velctl vel)
    if(EXISTS ${root}/share/man/man1/${page}.1)
        set(ENV{MANWIDTH} 80)
        check("man ${page}" man --warnings -l ${root}/share/man/man1/${page}.1)
        if(output MATCHES "warning")
            message(FATAL_ERROR "man ${page}: ${output}")
        endif()
    endif()
endforeach()
check("velctl --help" ${root}/bin/velctl --help)

if(WITH_SHELL)
    check("desktop-file-validate" desktop-file-validate ${root}/share/applications/vel.desktop)
    if(NOT output STREQUAL "")
        message(FATAL_ERROR "desktop-file-validate: ${output}")
    endif()
    check("appstreamcli validate" appstreamcli validate --no-net
        ${root}/share/metainfo/org.kestrel.Vel.metainfo.xml)
    file(READ ${root}/share/dbus-1/services/org.kestrel.Vel.service service)
    if(NOT service MATCHES "Name=org.kestrel.Vel\nExec=/usr/bin/vel\n")
        message(FATAL_ERROR "the D-Bus service file does not start /usr/bin/vel:\n${service}")
    endif()
    # The installed velctl finds its Qt-linked helpers, and itself links no Qt.
    check("velctl print --help" ${root}/bin/velctl print --help)
    check("velctl dde --help" ${root}/bin/velctl dde --help)
    check("ldd velctl" ldd ${root}/bin/velctl)
    if(output MATCHES "libQt")
        message(FATAL_ERROR "velctl links Qt:\n${output}")
    endif()
    # The MIME package names the type by its first bytes as well as by its name.
    set(ENV{XDG_DATA_DIRS} ${root}/share)
    check("update-mime-database" update-mime-database ${root}/share/mime)
endif()
