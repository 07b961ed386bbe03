# The Debian package: `cpack` in a build tree turns what `cmake --install`
# puts in place (the program and the parts-list command, the menu entry,
# icons, metainfo, manual pages, copyright and changelog) into
# shaft-weight_<version>_<arch>.deb.
# dpkg-shlibdeps finds the libraries the program links, libqt6gui6 among
# them, which also holds the X11 platform plugin (libqxcb.so) that opens its
# windows. What it loads at run time without linking is named here: the fonts
# vcl/Graphics.cpp asks for (Tahoma and MS Sans Serif from fonts-wine, else
# DejaVu Sans; Liberation Serif for Times New Roman; Titr from
# fonts-farsiweb; FreeSans from fonts-freefont-ttf for the sign the error
# box shows a NUL as, which none of those draws), and, recommended,
# qt6-wayland, the Wayland platform plugin, with which Qt opens the windows
# natively in a Wayland session (GNOME, KDE Plasma) rather than through
# Xwayland.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME shaft-weight)
set(CPACK_PACKAGE_VENDOR "Koldan Engineering")
set(CPACK_PACKAGE_CONTACT "Koldan Engineering <packages@koldan.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "weight of solid bars and tubes for plant engineers")
set(CPACK_PACKAGE_DESCRIPTION
  "Shaft Weight computes the weight of round shafts, solid bars and tubes, from
the material density, the outside diameter, the inside diameter or the wall
thickness, the length and the number of pieces, and shows it in kilograms
with one decimal. A second window presents the maker's ten engineering
services with pictures, Persian titles and English subtitles. The command
shaft-weight-list weighs a whole parts list, read as CSV, with the same
arithmetic and writes it back with each row's weight and a total.")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://koldan.example/shaft-weight/")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Koldan Engineering <packages@koldan.example>")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "fonts-wine | fonts-dejavu-core, fonts-liberation2, fonts-farsiweb, fonts-freefont-ttf")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-wayland)

include(CPack)
