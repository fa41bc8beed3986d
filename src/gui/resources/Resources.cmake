# The pictures in resources/<folder>/ become Qt resources ":/<folder>/<file>",
# e.g. ":/banners/net_cn.png". The target form of qt_add_resources hands the
# resource object to every program that links dtugui, so the pictures are
# registered at start even though dtugui is a static library.
file(GLOB DTUGUI_PICTURES CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
  ${CMAKE_CURRENT_LIST_DIR}/*/*.png)
qt_add_resources(dtugui dtugui_pictures PREFIX / BASE resources FILES ${DTUGUI_PICTURES})
