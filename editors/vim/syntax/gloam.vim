" Vim syntax file
" Language:     Gloamdeep game source (.gloam)
" Install:      copy syntax/ and ftdetect/ into ~/.vim (or a package's folder)

if exists('b:current_syntax')
  finish
endif

let s:cpo_save = &cpo
set cpo&vim

" Keywords and the names of conditions and actions are read in any case; the
" author's own names are not highlighted.
syntax case ignore
syntax iskeyword @,48-57,_

" Declarations, and the words with a meaning inside a line.
syntax keyword gloamKeyword location object word direction flag attribute message on every image door
syntax keyword gloamKeyword turn carried worn nowhere noun attributes if raw
syntax keyword gloamKeyword when otherwise description else not locked open with from dark light
" The game's settings and a library's parts.
syntax keyword gloamKeyword use standard without wrap off case any exact part used

" Conditions (after 'if').
syntax keyword gloamCondition at not_at present absent held not_carried not_worn
syntax keyword gloamCondition flag_set flag_clear flag_eq chance flag_chance
syntax keyword gloamCondition attr_any attr_none noun_is fail pass

" Actions ('message' is highlighted as the keyword it also is).
syntax keyword gloamAction get drop wear remove place destroy to_nowhere swap
syntax keyword gloamAction attr_or attr_and say_ok set_location describe
syntax keyword gloamAction set_flag clear_flag let_flag inc_flag dec_flag
syntax keyword gloamAction gain lose show_score inventory noun_object
syntax keyword gloamAction stop end_turn die ask_quit quick_save quick_load end_game skip

" The standard library's words, messages and flags, as the names they are:
" matched by case, as names are. Those that are keywords or codes as well
" ('drop', 'inventory', 'not_worn') keep that colour, and 'help', a word and
" a message, is coloured as the word.
syntax case match
syntax keyword gloamLibraryWord take examine look score quit save load wait help north south east
syntax keyword gloamLibraryWord west up down northeast northwest southeast southwest in out
syntax keyword gloamLibraryMessage in_the_dark dark_1 dark_2 dark_3 too_dark dark_near dark_end
syntax keyword gloamLibraryMessage fixed_thing have_it take_what not_here not_held drop_what
syntax keyword gloamLibraryMessage not_wearable wear_what remove_what nothing_special examine_what
syntax keyword gloamLibraryMessage play_on saved nothing_saved time_passes cant_go no_use opening
syntax keyword gloamLibraryMessage unknown_1 unknown_2
syntax keyword gloamLibraryMessage door_closes door_is_locked door_is_open door_is_shut door_locked door_locks door_no_key door_not_locked
syntax keyword gloamLibraryMessage door_only door_open_first door_opens door_shut door_unlocks no_lock not_openable
syntax keyword gloamLibraryFlag capacity dark in_darkness place_saved
syntax case ignore

" Numbers, decimal or hexadecimal, and the '@N' that pins a number.
syntax match gloamNumber "\<\d\+\>"
syntax match gloamNumber "\<0x\x\+\>"
syntax match gloamPin "@\s*\%(0x\x\+\|\d\+\)\>"

syntax match gloamOperator "->\|[|*=:]"

" Texts: \" \\ and \xHH are the escapes; any other backslash is an error.
syntax region gloamText start=+"+ skip=+\\\\\|\\"+ end=+"+ oneline contains=gloamEscape,gloamBadEscape
syntax match gloamBadEscape "\\." contained
syntax match gloamEscape "\\[\"\\]\|\\x\x\x" contained

" Comments, and '# allow NAME...', which silences warnings on its line.
syntax match gloamComment "#.*$" contains=gloamAllow,gloamTodo
syntax match gloamAllow "\%(#[ \t]*\)\@<=allow\%([ \t]\+[-A-Za-z0-9_]\+\)*" contained
syntax keyword gloamTodo TODO FIXME XXX contained

highlight default link gloamKeyword Keyword
highlight default link gloamCondition Conditional
highlight default link gloamAction Function
highlight default link gloamLibraryWord Identifier
highlight default link gloamLibraryMessage Constant
highlight default link gloamLibraryFlag Identifier
highlight default link gloamNumber Number
highlight default link gloamPin Label
highlight default link gloamOperator Operator
highlight default link gloamText String
highlight default link gloamEscape SpecialChar
highlight default link gloamBadEscape Error
highlight default link gloamComment Comment
highlight default link gloamAllow PreProc
highlight default link gloamTodo Todo

let b:current_syntax = 'gloam'

let &cpo = s:cpo_save
unlet s:cpo_save
