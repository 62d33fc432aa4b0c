# Build helpers shared by every folder. Each folder under src/ is one static
# library named qm_<folder>; each folder under tests/ is one test program.

# qm_add_library(<folder> [LIBS <targets>...])
# Builds every .cpp/.h/.qrc below the current folder into qm_<folder>,
# except those of nested folders with a CMakeLists.txt of their own: each of
# those is a library of its own (src/CMakeLists.txt adds them all). Every
# library includes through src/ ("store/DBWorker.h"); qm_check_layers refuses
# a library that includes a header of a library it does not link.
function(qm_add_library name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  list(FILTER sources EXCLUDE REGEX ".*/main\\.cpp$")
  file(GLOB_RECURSE nested CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  foreach(list_file ${nested})
    get_filename_component(nested_dir ${list_file} DIRECTORY)
    set(kept "")
    foreach(source ${sources})
      string(FIND "${source}" "${nested_dir}/" at)
      if(NOT at EQUAL 0)
        list(APPEND kept ${source})
      endif()
    endforeach()
    set(sources ${kept})
  endforeach()
  add_library(qm_${name} STATIC ${sources})
  target_include_directories(qm_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(qm_${name} PUBLIC ${ARG_LIBS})
  set_property(GLOBAL APPEND PROPERTY QM_ALL_LIBS qm_${name})
  qm_use_pch(qm_${name})
  qm_use_unity(qm_${name})
  if(QM_TEST_SHARED)
    # A deferred call reads its arguments when it runs: spell the name out now.
    cmake_language(EVAL CODE "cmake_language(DEFER CALL qm_make_shared_copy qm_${name})")
  endif()
endfunction()

# The libraries linked by a target, directly or through others (qm_ only).
function(qm_link_closure target out)
  set(seen)
  set(todo ${target})
  while(todo)
    list(POP_FRONT todo current)
    get_target_property(links ${current} LINK_LIBRARIES)
    foreach(lib ${links})
      if(lib MATCHES "^qm_" AND NOT lib IN_LIST seen)
        list(APPEND seen ${lib})
        list(APPEND todo ${lib})
      endif()
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# The headers of the main window itself: only the shell (the frame) and the
# app above it may include them; a screen reaches its window through
# ScreenHost.
set(QM_FRAME_ONLY_HEADERS shell/app/AppDelegate.h shell/main_window/MainWindowController.h)
set(QM_FRAME_LIBS qm_shell qm_app_wiring)

# qm_check_layers(<libraries>...)
# Each library may include only its own headers and those of the libraries
# it links: an include of another library's header is a configure error that
# names the file, so an undeclared dependency stops the build. A header's
# library is the one whose folder below src/ is the longest match. Only the
# frame (QM_FRAME_LIBS) includes the frame's own headers.
function(qm_check_layers)
  set(folders)
  foreach(lib ${ARGN})
    get_target_property(dir ${lib} SOURCE_DIR)
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/src ${dir})
    set(folder_of_${lib} ${folder})
    list(APPEND folders "${folder}=${lib}")
  endforeach()
  set(problems)
  foreach(lib ${ARGN})
    qm_link_closure(${lib} allowed)
    list(APPEND allowed ${lib})
    get_target_property(sources ${lib} SOURCES)
    foreach(source ${sources})
      if(NOT source MATCHES "\\.(h|cpp)$" OR NOT EXISTS ${source})
        continue()
      endif()
      file(STRINGS ${source} includes REGEX "^#include \"[^\"]+/[^\"]+\"")
      foreach(line ${includes})
        string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" header "${line}")
        set(owner "")
        set(best 0)
        foreach(entry ${folders})
          string(REPLACE "=" ";" pair ${entry})
          list(GET pair 0 folder)
          list(GET pair 1 candidate)
          string(LENGTH "${folder}/" length)
          string(SUBSTRING "${header}" 0 ${length} head)
          if(head STREQUAL "${folder}/" AND length GREATER best)
            set(owner ${candidate})
            set(best ${length})
          endif()
        endforeach()
        if(owner AND NOT owner IN_LIST allowed)
          list(APPEND problems "${lib}: ${source} includes ${header} of ${owner}, which ${lib} does not link")
        elseif(header IN_LIST QM_FRAME_ONLY_HEADERS AND NOT lib IN_LIST QM_FRAME_LIBS)
          list(APPEND problems "${lib}: ${source} includes ${header}, which only the main window's frame "
                               "may include (a screen asks its ScreenHost)")
        endif()
      endforeach()
    endforeach()
  endforeach()
  if(problems)
    list(JOIN problems "\n  " text)
    message(FATAL_ERROR "A library includes a header of a library it does not link:\n  ${text}")
  endif()
endfunction()

# qm_add_test_dir(<folder> LIBS <targets>...)
# One test program test_<folder> from every .cpp in the current folder, with
# the shared test main; every test is registered with ctest.
function(qm_add_test_dir name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp
       ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  # A screen's test folder may exist before its first test does.
  if(NOT sources MATCHES "\\.cpp")
    return()
  endif()
  add_executable(test_${name} ${sources})
  target_link_libraries(test_${name} PRIVATE qm_test_support ${ARG_LIBS})
  qm_link_shared(test_${name})
  qm_test_code(test_${name})
  qm_use_pch(test_${name} TEST)
  qm_use_unity(test_${name})
  gtest_discover_tests(test_${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TZ=Europe/Berlin;LANG=en_US.UTF-8;LC_ALL=C.UTF-8"
               TIMEOUT 120)
endfunction()

# Unity builds: the files of a test program compile in batches of eight, so
# the headers they share (Qt, GoogleTest, the fixtures) are parsed, and their
# inline code compiled, once a batch instead of once a file (a file alone
# takes about three times its share of a batch). A test file whose file-local
# helpers share a name with another file's (the same helper copied, or a
# different one) keeps them, and its tests, in a namespace named after the
# file; the repeat rule's tests, where most name their own alias F, stay out
# whole. A new test that fails to build with "redefinition of
# '{anonymous}::...'" does the same (or moves its helpers to a header they
# share). The libraries build in batches too, where their files allow it: a
# batch of widget code compiles in about a third of the time its files take
# one by one; a library file with such helpers compiles on its own
# (QM_NO_UNITY_FILES).
# -DQM_UNITY=OFF builds every file on its own.
# Of the libraries, the store builds file by file unless QM_UNITY_STORE.
set(QM_NO_UNITY test_recurrence)
if(NOT QM_UNITY_STORE)
  list(APPEND QM_NO_UNITY qm_store)
endif()
# Library files listed here define a file-local helper named like another
# file's of their library (kPadding, rgba, fixed, a delay scale, records,
# colorOf) and compile on their own until those helpers get scopes of their own.
set(QM_NO_UNITY_FILES
    src/app/probe/ProjectsProbe.cpp
    src/app/probe/main.cpp
    src/cards/NewCardWindow.cpp
    src/contacts/WindowNewContacts.cpp
    src/tasks/lists/TabTaskViewController.cpp
    src/uikit/controls/PopUpViewController.cpp
    src/uikit/fields/QMButton.cpp
    src/uikit/fields/TextFieldCell.cpp
    src/uikit/gallery/ChromeScenes.cpp)

# qm_test_code(<target>): a test program, its support library or the probe;
# its own files compile without optimisation (QM_OPTIMISE_TESTS).
function(qm_test_code target)
  if(NOT QM_OPTIMISE_TESTS)
    target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo,Release>:-O0>)
  endif()
endfunction()

# qm_use_unity(<target>): called in the target's own folder.
function(qm_use_unity target)
  if(NOT QM_UNITY OR target IN_LIST QM_NO_UNITY)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  # gcc takes the batched files for headers and warns of every test whose
  # fixture sits in an anonymous namespace; compiled alone they are fine.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
  get_target_property(sources ${target} SOURCES)
  foreach(source ${sources})
    file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${source})
    if(relative IN_LIST QM_NO_UNITY_FILES)
      set_source_files_properties(${source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()

# Precompiled headers (with -DQM_PCH=ON). The standard, Qt and (in tests)
# GoogleTest headers nearly every file includes are compiled once into the
# donors qm_pch and qm_pch_test and reused by every library and program
# registered with qm_use_pch (qm_add_library and qm_add_test_dir do so):
# gcc's PCH of these is some 200 MB, so one per target would cost gigabytes a
# build folder. gcc takes a PCH only when the macros it was made with are
# defined alike, so the donors carry the fewest Qt module macros (a user may
# define more), and QTest stays out (its header looks at QT_NETWORK_LIB and
# others). A target without the widgets in its links (the object store)
# builds without one. Reading the 200 MB costs each file some 40,000 page
# faults; where those are dear (our virtual build machines: 3 to 5 s of
# system time a file) that is more than the parsing saved, hence off by
# default. A header's missing include can hide behind the PCH: the default
# build and the fuzz build compile without it.
set(QM_PCH_HEADERS
    <algorithm> <cmath> <cstdint> <functional> <map> <memory> <optional> <utility> <vector>
    <QByteArray> <QCoreApplication> <QDateTime> <QDir> <QEvent> <QFile> <QFileInfo> <QHash> <QJsonArray>
    <QJsonDocument> <QJsonObject> <QList> <QLocale> <QObject> <QPointer> <QRegularExpression> <QSet> <QString>
    <QStringList> <QTimeZone> <QTimer> <QUrl> <QVariant>
    <QColor> <QFont> <QFontMetricsF> <QImage> <QKeyEvent> <QMouseEvent> <QPainter> <QPainterPath> <QPixmap>
    <QApplication> <QCheckBox> <QHBoxLayout> <QLabel> <QLineEdit> <QMenu> <QPlainTextEdit> <QPushButton>
    <QScrollArea> <QScrollBar> <QStyledItemDelegate> <QToolButton> <QVBoxLayout> <QWidget>)
set(QM_PCH_TEST_HEADERS <gtest/gtest.h> <QTemporaryDir>)

# The ccache of a PCH user hashes the PCH it reads; gcc names it in its
# preprocessed output only with -fpch-preprocess.
if(QM_PCH AND QM_CCACHE AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT CMAKE_DISABLE_PRECOMPILE_HEADERS)
  add_compile_options(-fpch-preprocess)
endif()

# qm_use_pch(<target> [TEST])
function(qm_use_pch target)
  if(ARGN STREQUAL "TEST")
    set_property(GLOBAL APPEND PROPERTY QM_PCH_TEST_USERS ${target})
  else()
    set_property(GLOBAL APPEND PROPERTY QM_PCH_USERS ${target})
  endif()
endfunction()

# Whether a target links Qt6::Widgets, directly or through our own targets.
function(qm_links_widgets target out)
  qm_link_closure(${target} libs)
  foreach(current ${target} ${libs})
    get_target_property(links ${current} LINK_LIBRARIES)
    if("Qt6::Widgets" IN_LIST links)
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} FALSE PARENT_SCOPE)
endfunction()

function(qm_make_pch_donor name)
  set(source ${CMAKE_BINARY_DIR}/${name}.cpp)
  if(NOT EXISTS ${source})
    file(WRITE ${source} "// Only the precompiled header of this target is used.\n")
  endif()
  add_library(${name} OBJECT ${source})
  set_target_properties(${name} PROPERTIES AUTOMOC OFF AUTORCC OFF AUTOUIC OFF)
  target_link_libraries(${name} PRIVATE ${ARGN})
endfunction()

# Run once every target is known (deferred to the end of the top folder).
function(qm_apply_pch)
  if(NOT QM_PCH OR CMAKE_DISABLE_PRECOMPILE_HEADERS)
    return()
  endif()
  foreach(kind USERS TEST_USERS)
    set(donor qm_pch)
    set(headers ${QM_PCH_HEADERS})
    set(links Qt6::Widgets)
    if(kind STREQUAL "TEST_USERS")
      set(donor qm_pch_test)
      list(APPEND headers ${QM_PCH_TEST_HEADERS})
      list(APPEND links GTest::gtest)
    endif()
    get_property(users GLOBAL PROPERTY QM_PCH_${kind})
    foreach(target ${users})
      qm_links_widgets(${target} widgets)
      if(NOT widgets)
        continue()
      endif()
      if(NOT TARGET ${donor})
        qm_make_pch_donor(${donor} ${links})
        target_precompile_headers(${donor} PRIVATE ${headers})
        # gcc takes no PCH made with other optimisation (__OPTIMIZE__): the
        # test code's donor compiles as the test code does.
        if(kind STREQUAL "TEST_USERS")
          qm_test_code(${donor})
        endif()
      endif()
      set_target_properties(${target} PROPERTIES PRECOMPILE_HEADERS_REUSE_FROM ${donor})
    endforeach()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL qm_apply_pch)

# Shared copies of the libraries for the test programs (with -DQM_TEST_SHARED=ON).
# Every test program links nearly every library; with static archives a
# change to one low library relinks them all with their debug info, which is
# most of an incremental rebuild. qm_<folder>_shared is linked from the very
# objects of qm_<folder> (nothing compiles twice: every object is already
# position independent for Qt) and links the shared copies of what qm_<folder>
# links; a program registered with qm_link_shared has its qm_ libraries
# swapped for those copies and does not relink when only a library changed.
# Each copy is linked with -z defs, so an object of a library that needs
# something its library does not link fails its link, as it would in a whole
# archive. The layer check reads the static libraries, which stay as they are.
function(qm_link_shared)
  set_property(GLOBAL APPEND PROPERTY QM_SHARED_USERS ${ARGN})
endfunction()

# qm_shared_links(<out> <items>...): the items with our libraries swapped.
function(qm_shared_links out)
  set(mapped)
  foreach(item ${ARGN})
    if(item MATCHES "^qm_" AND NOT item STREQUAL "qm_test_support")
      list(APPEND mapped ${item}_shared)
    else()
      list(APPEND mapped ${item})
    endif()
  endforeach()
  set(${out} ${mapped} PARENT_SCOPE)
endfunction()

# qm_make_shared_copy(<library>): deferred to the end of the library's own
# folder, where its links are complete and the imported targets it names are
# visible. Built only for a program that links it.
function(qm_make_shared_copy lib)
  set(copy ${lib}_shared)
  # The archive linked whole (the object list of a target leaves out its
  # generated moc and resource objects); a thin archive costs nothing to read.
  set(stub ${CMAKE_BINARY_DIR}/qm_shared_copy.cpp)
  if(NOT EXISTS ${stub})
    file(WRITE ${stub} "// A shared copy of a library holds only the objects of its archive.\n")
  endif()
  add_library(${copy} SHARED EXCLUDE_FROM_ALL ${stub})
  get_target_property(includes ${lib} INTERFACE_INCLUDE_DIRECTORIES)
  set_target_properties(${copy} PROPERTIES AUTOMOC OFF AUTORCC OFF AUTOUIC OFF
                                           INTERFACE_INCLUDE_DIRECTORIES "${includes}"
                                           LINK_DEPENDS $<TARGET_FILE:${lib}> LINK_DEPENDS_NO_SHARED ON)
  add_dependencies(${copy} ${lib})
  target_link_options(${copy} PRIVATE -Wl,-z,defs)
  target_link_libraries(${copy} PRIVATE -Wl,--whole-archive $<TARGET_FILE:${lib}> -Wl,--no-whole-archive)
  get_target_property(links ${lib} LINK_LIBRARIES)
  if(links)
    qm_shared_links(links ${links})
    target_link_libraries(${copy} PUBLIC ${links})
  endif()
endfunction()

# Run once every target is known (deferred to the end of the top folder).
function(qm_apply_shared)
  get_property(users GLOBAL PROPERTY QM_SHARED_USERS)
  if(NOT QM_TEST_SHARED)
    return()
  endif()
  foreach(user ${users})
    foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      get_target_property(links ${user} ${property})
      if(links)
        qm_shared_links(links ${links})
        set_property(TARGET ${user} PROPERTY ${property} ${links})
      endif()
    endforeach()
    set_property(TARGET ${user} PROPERTY LINK_DEPENDS_NO_SHARED ON)
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL qm_apply_shared)
