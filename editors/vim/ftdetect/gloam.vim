" Gloamdeep game sources.
autocmd BufRead,BufNewFile *.gloam setfiletype gloam
