# Desktop program: the widget library (main window, auxiliary windows, table
# grids and every *_ui.cpp of the shared folders) and the program itself.
find_package(Qt6 REQUIRED COMPONENTS Widgets)

file(GLOB TVL_GUI_SOURCES CONFIGURE_DEPENDS
    mainwindow/*.cpp mainwindow/*.h ui/*.cpp ui/*.h tables/*.cpp tables/*.h
    */*_ui.cpp */*_ui.h)
add_library(tvlgui STATIC ${TVL_GUI_SOURCES})
target_include_directories(tvlgui PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(tvlgui PUBLIC tvllink Qt6::Widgets)

file(GLOB TVL_APP_SOURCES CONFIGURE_DEPENDS app/*.cpp app/*.h)
add_executable(tvlconfig3 ${TVL_APP_SOURCES})
target_link_libraries(tvlconfig3 PRIVATE tvlgui)

# The benchmarks folder is read after this one; link the window benchmark to
# the widget library once every target exists.
function(tvl_link_gui_bench)
    foreach(bench bench_gui bench_update
            bench_capture)
        if(TARGET ${bench})
            target_link_libraries(${bench} PRIVATE tvlgui)
        endif()
    endforeach()
    # bench_gui also runs the program itself: never a stale one.
    if(TARGET bench_gui)
        add_dependencies(bench_gui tvlconfig3)
    endif()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL tvl_link_gui_bench)
