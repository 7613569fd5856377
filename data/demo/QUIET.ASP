; QUIET.ASP: the login for Quiet Harbor BBS (CAPAL 555-0142), named in the
; board's Script column. ZOLT206 copies it to chain.scr when the board
; answers. Written for Procomm Plus (ASPECT); put in your own name and
; password.
   waitfor "What is your name?" 60
   transmit "YOUR NAME^M"
   waitfor "Password:" 30
   transmit "YOUR PASSWORD^M"
   waitfor "Command:" 30
