# Install: what `cmake --install` puts where (GNUInstallDirs), and what is made for it when the
# programs are built: the manual pages (scdoc), the icon's sizes, the desktop entry and the
# AppStream metadata. The programs are named by their targets.
#
# All programs go into one folder (bin), beside each other: that is where each finds the others
# (the desktop server, and the text viewer of the log window's "Help"), and the folder to give
# Tollmark for the simulated client (WinCimPath).
include(GNUInstallDirs)

# The name the desktop, the icon theme and software centres know Tollmark by, and where it lives
# on the web; the screenshots are fetched from there by software centres.
set(TOLLMARK_APP_ID "io.github.tollmark.Tollmark" CACHE STRING
  "Tollmark's application id (reverse domain name) for the desktop entry, icon and AppStream")
set(TOLLMARK_HOMEPAGE "https://github.com/tollmark/tollmark" CACHE STRING "Tollmark's home page")
set(TOLLMARK_DOCS_URL "https://raw.githubusercontent.com/tollmark/tollmark/main/docs" CACHE STRING
  "Where on the web the pictures of docs/ are, for the screenshots software centres show")

set(data ${CMAKE_SOURCE_DIR}/data)
set(made ${CMAKE_BINARY_DIR}/data)

set(TOLLMARK_INSTALLED_PROGRAMS tollmark lg4 tollmark-desktop tollmark-spy wincim write)
install(TARGETS ${TOLLMARK_INSTALLED_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(PROGRAMS ${CMAKE_BINARY_DIR}/tools/demo/install/tollmark-demo
  DESTINATION ${CMAKE_INSTALL_BINDIR})

# The manual pages, written in scdoc's plain form and made into roff.
set(TOLLMARK_MANUALS tollmark lg4 tollmark-demo tollmark-desktop tollmark-spy wincim.exe write.exe)
find_program(TOLLMARK_SCDOC scdoc)
if(TOLLMARK_SCDOC)
  set(pages)
  foreach(program ${TOLLMARK_MANUALS})
    set(source ${CMAKE_SOURCE_DIR}/docs/man/${program}.1.scd)
    set(page ${CMAKE_BINARY_DIR}/man/${program}.1)
    add_custom_command(OUTPUT ${page}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
      COMMAND sh -c "\"$0\" <\"$1\" >\"$2\"" ${TOLLMARK_SCDOC} ${source} ${page}
      DEPENDS ${source} VERBATIM)
    list(APPEND pages ${page})
  endforeach()
  add_custom_target(manuals ALL DEPENDS ${pages})
  install(FILES ${pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  message(WARNING "scdoc was not found: the manual pages are neither made nor installed "
    "(apt-get install scdoc)")
endif()

# The icon: the SVG, and the usual PNG sizes of the hicolor theme drawn from it.
install(FILES ${data}/icons/tollmark.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
  RENAME ${TOLLMARK_APP_ID}.svg)
set(icons)
foreach(size 16 22 24 32 48 64 128 256)
  set(icon ${made}/icons/${size}/${TOLLMARK_APP_ID}.png)
  add_custom_command(OUTPUT ${icon}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${made}/icons/${size}
    COMMAND tollmark-icon ${data}/icons/tollmark.svg ${icon} ${size}
    DEPENDS tollmark-icon ${data}/icons/tollmark.svg VERBATIM)
  list(APPEND icons ${icon})
  install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(icons ALL DEPENDS ${icons})

# The menu entry and what software centres show.
configure_file(${data}/tollmark.desktop.in ${made}/${TOLLMARK_APP_ID}.desktop @ONLY)
configure_file(${data}/tollmark.metainfo.xml.in ${made}/${TOLLMARK_APP_ID}.metainfo.xml @ONLY)
install(FILES ${made}/${TOLLMARK_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${made}/${TOLLMARK_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# lg4's completion, where bash-completion loads it the first time lg4 is completed.
install(FILES ${data}/completion/lg4
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

# The read-me and the documents, with the pictures they show, in the layout their links expect.
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs
  FILES_MATCHING PATTERN "*.md" PATTERN "*.png" PATTERN "man" EXCLUDE)
install(FILES platform/desktop/PROTOCOL.md DESTINATION ${CMAKE_INSTALL_DOCDIR}/platform/desktop)

# Everything the rules above install, for a build of nothing else (the Debian package's).
add_custom_target(installed)
add_dependencies(installed ${TOLLMARK_INSTALLED_PROGRAMS} icons)
if(TARGET manuals)
  add_dependencies(installed manuals)
endif()
